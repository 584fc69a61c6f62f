// SPDX-License-Identifier: MIT
// The fragment window: its rows, the scroll buttons, the new fragment dropped
// from the cutting window, delete and the copies, the audition, and a drag
// that a box cancels. Everything through the top-level window's real routing.
#include <limits>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "app/project_commands.h"
#include "app/texts.h"
#include "editor/cutting_wnd.h"
#include "editor/fragment_wnd.h"
#include "editor/pattern_wnd.h"
#include "editor/program_cursors.h"
#include "graphics/wave_pictures.h"
#include "platform/texts.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

namespace {

// Tests the fragment window by sending mouse events to the top-level window and reading back the
// layout, canvas pixels, selection, cursor and project. The fixture puts inline fragments straight
// into the project, or a gridded recording into slot 1 from which new fragments are cut. An event
// filter on the cutting window starts those cuts, so that press, move and release take the route
// of a real drag. Boxes are answered by a script that must be queued before the click that opens
// them, since the click returns after the answer.
constexpr int kTop = 309; // the fragment window in the main window
// Frames to a beat for the inline fragments: one of two beats holds 2 * 100 * 2 = 400 samples,
// left and right in turn.
constexpr int kBeat = 100;

// Turns a point of the fragment window into one of the main window, where the events are sent:
// At(580, 30) is (580, 339).
QPoint At(int x, int y)
{
    return QPoint(x, kTop + y);
}

// The shape of the cursor shown now: -1 for none of the program's own.
int CursorShape()
{
    // Qt gives null when no override cursor is set, so -1 after a drag means that each cursor the
    // drag put up was taken down again.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

bool IsCursor303()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    // Bitmap cursors all share one shape value, so the images have to be compared to know which
    // one is shown.
    return c && c->shape() == Qt::BitmapCursor &&
           c->pixmap().toImage() == ProgramCursor("Cursor303").pixmap().toImage();
}

// Whether the canvas shows exactly the band's pixels over the rectangle.
bool ShowsBand(const CCanvas& canvas, const CPicture& band, const CRect& r)
{
    // Right and bottom are exclusive. The band was loaded from row kTop on, so one pair of
    // coordinates serves both the band and the window's canvas.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const CRgbQuad e = band.ColourTable()[band.At(x, y)];
            // The canvas keeps something in its top byte that a colour table entry has no match
            // for, so only the 24 bits of red, green and blue are compared.
            if ((canvas.At(x, y) & 0xffffffu) != std::uint32_t(e.red << 16 | e.green << 8 | e.blue))
                return false;
        }
    return true;
}

// Whether the canvas shows the picture with its top-left corner at (x, y),
// as far as it lies inside the canvas; a selected fragment's frame covers the
// two pixels along its edges.
bool ShowsPicture(const CCanvas& canvas, const CPicture& picture, int x, int y, int inset = 2)
{
    // With the inset of 2, a one-beat picture of 32 by 24 pixels is compared over its inner 28 by
    // 20.
    for (int py = inset; py < picture.Height() - inset; ++py)
        for (int px = inset; px < picture.Width() - inset; ++px) {
            if (x + px >= canvas.Width() || y + py >= canvas.Height()) continue;
            const CRgbQuad e = picture.ColourTable()[picture.At(px, py)];
            if ((canvas.At(x + px, y + py) & 0xffffffu) != std::uint32_t(e.red << 16 | e.green << 8 | e.blue))
                return false;
        }
    return true;
}

class FragmentWndTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        StartApp();
        // Must agree with the frames that AddFragments makes, which also reckons kBeat frames to a
        // beat.
        app->Project().slots.beatLength = kBeat;
    }

    CFragmentWnd& Wnd() { return *Main().fragmentWnd; }
    CProject& Project() { return app->Project(); }

    // Inline fragments of these lengths; every sample of fragment n is n.
    void AddFragments(const std::vector<int>& lengths)
    {
        for (int beats : lengths) {
            auto f = std::make_unique<CFragment>();
            // Ids count from 1 in a new project while places in the list count from 0, so the
            // fragment at place 0 has id 1. The tests check both, so mind which one a number is.
            f->id = Project().NewFragmentId();
            f->lengthBeats = beats;
            f->frames.assign(std::size_t(beats) * kBeat * 2, std::int16_t(f->id));
            Project().fragments.Append(std::move(f));
        }
        // Appending to the project directly tells the window nothing; without this the canvas
        // would still show the old fragments.
        Wnd().Redraw();
    }

    // In list order, so a comparison shows what was added or removed and also where.
    std::vector<std::int32_t> Ids()
    {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < Project().fragments.Count(); ++i)
            ids.push_back(Project().fragments.At(i)->id);
        return ids;
    }

    // The point is in main window coordinates. Press and release fall on the same spot, so a drag
    // begun by the press ends where it started.
    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(Window(), button, Qt::NoModifier, p);
        QTest::mouseRelease(Window(), button, Qt::NoModifier, p);
    }

    // A gridded recording of 8 beats of 400 frames in slot 1, as the cutting
    // window offers it.
    void AddGriddedSample()
    {
        const std::string wav = dir.Write("break.wav", WavBytes(CountingFrames(3200)));
        // Takes back the 100 frames set by SetUp, which do not suit this recording: its grid has
        // 3200 / 8 = 400 frames to a beat.
        Project().slots.beatLength = -1;
        Project().slots.ImportWav(1, wav);
        // Eight beats between frame 0 and frame 3200. Beat 2 begins at frame 800, and as the
        // recording counts its frames, the sample there is 800 too.
        Project().slots.ApplyGridMarks(1, 0, 3200, 8);
    }
};

// The cutting window, as far as the seam goes: a left press on it starts a new
// fragment of beats 2 and 3 of slot 1 inside the press, as its press on a
// selection does.
class CCuttingPress : public QObject {
public:
    // The filter works as long as this object lives, and Qt removes it when the object is
    // destroyed. A test therefore keeps it as a local, which goes before TearDown ends the editor.
    explicit CCuttingPress(CEditorApp& editor) : app(editor) { app.cuttingWnd->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The arguments are slot 1, first beat 2 and end beat 4, the end not included, so the new
        // fragment is two beats long.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            app.fragmentWnd->BeginNewFragment(1, 2, 4);
        // False passes the press on, so the cutting window still handles it as usual.
        return false;
    }
    CEditorApp& app;
};

// A beat is 32 pixels wide, with 4 pixels between fragments and 25 from row to row. The thirteenth
// one-beat fragment starts at 65 + 12 * 36 = 497; a fourteenth would end at 565 and goes to the
// next row. Fifteen beats end at 65 + 480 = 545 and fit, sixteen would end at 577 and do not.
TEST_F(FragmentWndTest, FragmentsAreLaidOutInRowsAndOnlyTwoRowsAreDrawn)
{
    struct Place {
        int index, x, y;
    };
    struct Case {
        const char* name;
        std::vector<int> lengths;
        std::vector<Place> drawn;
        std::vector<Place> undrawn; // found by a press, not drawn
    };
    const std::vector<int> fourteen(14, 1);
    // In the 16-beat case the long fragment finds no room in the first row and takes the second at
    // y 51, which pushes the short one behind it to y 76, past the rows that are drawn.
    const Case cases[] = {
        {"one-beat pictures, 36 apart; the fourteenth begins the second row",
         fourteen,
         {{0, 65, 26}, {1, 101, 26}, {2, 137, 26}, {12, 497, 26}, {13, 65, 51}},
         {}},
        {"15 beats fit an empty row", {15, 1}, {{0, 65, 26}, {1, 65, 51}}, {}},
        {"16 beats never fit: the first row stays empty", {16, 1}, {{0, 65, 51}}, {{1, 65, 76}}},
        {"a third row is not drawn", std::vector<int>(28, 1), {{25, 497, 51}}, {{26, 65, 76}, {27, 101, 76}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().Clear();
        // Set again after Clear, so that the beat length matches the new fragments whatever the
        // clearing did to the slots.
        Project().slots.beatLength = kBeat;
        AddFragments(c.lengths);
        // The first layout stops after the drawn rows, the second places all the fragments. Both
        // begin at the first fragment here, so a fragment's index is also its place in either
        // vector.
        const auto drawn = Wnd().Layout(true);
        const auto all = Wnd().Layout(false);
        ASSERT_EQ(all.size(), c.lengths.size());
        for (const Place& p : c.drawn) {
            ASSERT_LT(std::size_t(p.index), drawn.size()) << "fragment " << p.index << " is drawn";
            const CRect r = drawn[std::size_t(p.index)].rect;
            EXPECT_EQ(r.left, p.x) << p.index;
            EXPECT_EQ(r.top, p.y) << p.index;
            EXPECT_EQ(r.Width(), c.lengths[std::size_t(p.index)] * 32);
            EXPECT_EQ(r.Height(), 24);
            CFragment& fragment = *Project().fragments.At(p.index);
            EXPECT_TRUE(
                ShowsPicture(Wnd().Canvas(), FragmentPicture(fragment, Project(), app->Glyphs()), p.x, p.y))
                << "fragment " << p.index << " is shown at its place";
        }
        for (const Place& p : c.undrawn) {
            // Missing from the short layout but placed in the full one: that is what lets a press
            // find a fragment nobody sees.
            EXPECT_GE(std::size_t(p.index), drawn.size());
            const CRect r = all[std::size_t(p.index)].rect;
            EXPECT_EQ(r.left, p.x);
            EXPECT_EQ(r.top, p.y);
        }
    }

    // A press on a fragment of the third row, which is not drawn, selects it
    // and hands it to the pattern window.
    QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, At(110, 80));
    // This still uses the 28 fragments of the last case. The press at (110, 80) lies in fragment
    // 27, which spans x 101 to 132 and y 76 to 99.
    EXPECT_EQ(Wnd().Selected(), 27);
    EXPECT_EQ(Main().patternWnd->Dragging(), CPatternWnd::DragKind::Fragment);
    // Released over the fragment window and not over the pattern, so the drag ends without placing
    // anything.
    QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, At(110, 80));
    EXPECT_EQ(Main().patternWnd->Dragging(), CPatternWnd::DragKind::None);
}

TEST_F(FragmentWndTest, TheScrollButtonsMoveByARowAndLightUpWhenThereIsSomethingToScrollTo)
{
    // The same 120 rows of the two screen pictures. A lit button shows the alternate picture's
    // pixels, an unlit one the main picture's, so comparing with both tells the state.
    CPicture mainBand, altBand;
    mainBand.LoadBand("MainScreen", kTop, 120);
    altBand.LoadBand("AltScreen", kTop, 120);
    const QPoint up = At(300, 15), down = At(300, 88);
    const auto looks = [&](const CRect& button) {
        if (ShowsBand(Wnd().Canvas(), altBand, button)) return "active";
        if (ShowsBand(Wnd().Canvas(), mainBand, button)) return "inactive";
        return "other";
    };

    EXPECT_STREQ(looks(CFragmentWnd::kScrollUpButton), "inactive") << "no fragments";
    EXPECT_STREQ(looks(CFragmentWnd::kScrollDownButton), "inactive");
    EXPECT_TRUE(ShowsBand(Wnd().Canvas(), altBand, {435, 83, 567, 120})) << "the fixed alternate area";

    AddFragments(std::vector<int>(40, 1)); // rows of 13, 13, 13 and 1
    struct Step {
        const char* name;
        QPoint press;
        int firstShown;
        const char* upLooks;
        const char* downLooks;
    };
    // The rows begin at 0, 13, 26 and 39. From 26 the two visible rows already hold everything, so
    // the down button goes dark, yet a click on it still moves on to 39. The steps build on each
    // other and must stay in this order.
    const Step steps[] = {
        {"down to the second row", down, 13, "active", "active"},
        {"down to the third: all the rest is shown", down, 26, "active", "inactive"},
        {"down to the last row", down, 39, "active", "inactive"},
        {"down at the last row start", down, 39, "active", "inactive"},
        {"up", up, 26, "active", "inactive"},
        {"up again", up, 13, "active", "active"},
        {"up to the start", up, 0, "inactive", "active"},
        {"up at the start", up, 0, "inactive", "active"},
    };
    EXPECT_STREQ(looks(CFragmentWnd::kScrollDownButton), "active");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Click(s.press);
        EXPECT_EQ(Wnd().FirstShown(), s.firstShown);
        EXPECT_STREQ(looks(CFragmentWnd::kScrollUpButton), s.upLooks);
        EXPECT_STREQ(looks(CFragmentWnd::kScrollDownButton), s.downLooks);
    }
}

// A thousand fragments: the rows are laid out only as far as each answer
// needs, and scrolling, selecting and dragging find the same fragments as a
// layout of them all.
TEST_F(FragmentWndTest, AThousandFragmentsScrollToTheEndAndBackAndEveryShownOneIsPressedAndDragged)
{
    std::vector<int> lengths;
    // The remainder makes the lengths cycle through 1, 3, 5, 2 and 4. Where i is a multiple of 97,
    // 15 more are added: i = 0 gives 16 beats and i = 97 gives 1 + 4 + 15 = 20, both too long for
    // a row.
    for (int i = 0; i < 1000; ++i)
        lengths.push_back(1 + (i * 7) % 5 + (i % 97 == 0 ? 15 : 0)); // now and then one that never fits
    AddFragments(lengths);
    const QPoint up = At(300, 15), down = At(300, 88);

    // Down a row at a time: each stop begins a row of the layout from the
    // first fragment, and the last one shows the last fragment.
    std::vector<int> stops{0};
    Wnd().Redraw();
    // Runs until the drawn rows include the last fragment, index 999. The limit on clicks ends the
    // loop should that never come.
    for (int clicks = 0; clicks < 1000 && Wnd().Layout(true).back().index < 999; ++clicks) {
        Click(down);
        // An ASSERT, so that a view that stands still ends the test at once instead of filling the
        // log.
        ASSERT_GT(Wnd().FirstShown(), stops.back()) << "a click down moves on while fragments remain";
        stops.push_back(Wnd().FirstShown());
    }
    ASSERT_EQ(Wnd().Layout(true).back().index, 999);
    Click(down);
    // With the last fragment in view, one more click may still move the view if that fragment has
    // a row to itself, as with the 40 fragments above, where 26 goes on to 39. Either result is
    // accepted here; the click after it must change nothing.
    const int end = Wnd().FirstShown();
    if (end != stops.back()) stops.push_back(end); // a last row of its own
    Click(down);
    EXPECT_EQ(Wnd().FirstShown(), end) << "nothing to scroll to";
    const int firstShown = Wnd().FirstShown();

    // Up again, the same stops in the other order.
    std::vector<int> back{Wnd().FirstShown()};
    while (Wnd().FirstShown() > 0) {
        Click(up);
        back.push_back(Wnd().FirstShown());
    }
    // Turned round, the way up must equal the way down stop by stop, which it would not if
    // scrolling up cut the rows differently.
    EXPECT_EQ(std::vector<int>(back.rbegin(), back.rend()), stops);
    // From the start, every stop is where a row begins.
    const std::vector<CFragmentWnd::CPlaced> all = Wnd().Layout(false);
    // The view is back at 0, so the full layout begins with the first fragment and a stop can be
    // used directly as an index into it.
    for (int stop : stops)
        EXPECT_TRUE(stop == 0 || all[std::size_t(stop)].rect.left == CFragmentWnd::kRowLeft) << stop;

    // At the end, a press on each shown fragment selects it, and the last one
    // dragged onto the pattern lands there.
    while (Wnd().FirstShown() < firstShown)
        Click(down);
    // The full layout runs on below the window, and its rows come from top to bottom, so the loop
    // can end at the first one past the visible part.
    for (const CFragmentWnd::CPlaced& p : Wnd().Layout(false)) {
        if (p.rect.top >= CFragmentWnd::kVisiblePart.bottom) break;
        const QPoint on = At(p.rect.left + 2, p.rect.top + 2);
        QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, on);
        EXPECT_EQ(Wnd().Selected(), p.index);
        const bool dragged = Main().patternWnd->Dragging() == CPatternWnd::DragKind::Fragment;
        EXPECT_TRUE(dragged) << p.index;
        // Let go on the same spot, so that this drag is over before the next press and nothing
        // lands in the pattern.
        QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, on);
    }
    EXPECT_EQ(Wnd().Selected(), 999);
    const CRect last = Wnd().Layout(true).back().rect;
    QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, At(last.left + 2, last.top + 2));
    const QPoint onStrip(65 + 10, 212 + 26 + 20); // the first beat of the strip
    QTest::mouseMove(Window(), onStrip);
    QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, onStrip);
    // The pattern holds ids, not places: the fragment at index 999 has id 1000.
    EXPECT_EQ(Project().patterns.Current().beats.front(), 1000);
    EXPECT_EQ(Wnd().FirstShown(), firstShown) << "the view stays";
}

// The recording's frames are taken and the id is used at the press; the release decides whether
// the fragment joins the project.
TEST_F(FragmentWndTest, ANewFragmentIsAppendedOnlyWhenDroppedOnTheVisiblePart)
{
    AddGriddedSample();
    CCuttingPress cutting(*app);
    const QPoint press(300, 170); // on the cutting window
    struct Case {
        const char* name;
        QPoint release; // in the main window
        bool appended;
        bool cursor303;
    };
    // The last visible row is 309 + 100 = 409 in the main window, though the fragment window's own
    // rectangle runs on to 428. A drop between the two lies inside the window but must not count.
    const Case cases[] = {
        {"inside the fragment area", At(300, 50), true, true},
        {"on the last visible row", At(0, 100), true, true},
        {"one row below the main window", At(300, 101), false, false},
        {"19 rows below, still in the window's rectangle", At(300, 119), false, false},
        {"over the cutting window", QPoint(300, 150), false, false},
        {"outside the main window", QPoint(650, 350), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew in each case, because the project carries over what the earlier cases added
        // and the ids they used up.
        const std::int32_t counter = Project().fragmentCounter;
        const int count = Project().fragments.Count();
        QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, press);
        ASSERT_TRUE(Wnd().NewFragmentDragging());
        EXPECT_EQ(Project().fragmentCounter, counter + 1) << "the id is taken at the press";
        EXPECT_EQ(CursorShape(), Qt::ForbiddenCursor);
        QTest::mouseMove(Window(), c.release);
        // The cursor has to tell before the release whether the drop will count, so it is checked
        // while the button is still down.
        if (c.cursor303) {
            EXPECT_TRUE(IsCursor303());
        } else {
            EXPECT_EQ(CursorShape(), Qt::ForbiddenCursor);
        }
        QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, c.release);

        EXPECT_FALSE(Wnd().NewFragmentDragging());
        // A grab or cursor left over would reach into the next case, so both are checked whether
        // or not the fragment was kept.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(CursorShape(), -1);
        ASSERT_EQ(Project().fragments.Count(), count + (c.appended ? 1 : 0));
        if (c.appended) {
            const CFragment& f = *Project().fragments.At(count);
            EXPECT_EQ(f.id, counter + 1);
            EXPECT_EQ(f.firstBeat, 2);
            EXPECT_EQ(f.lengthBeats, 2);
            EXPECT_EQ(f.frames[0], 800) << "beat 2 of the recording";
        }
    }
    // A click on the selection without moving drops on the cutting window.
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_FALSE(Wnd().NewFragmentDragging());
    // The discarded ones kept their ids.
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1, 2}));
    // Six cases and the click above each took an id, seven in all, but just the first two cases
    // dropped inside the visible part.
    EXPECT_EQ(Project().fragmentCounter, 7);
}

// The file goes after the import, so the failure comes from the press, when the frames of the new
// fragment are read.
TEST_F(FragmentWndTest, ARecordingThatCannotBeReadIsAWarningAndNoDrag)
{
    AddGriddedSample();
    CCuttingPress cutting(*app);
    std::filesystem::remove(dir / "break.wav");
    CModalScript script;
    std::string shown;
    script.Then([&](QWidget* modal) {
        shown = qobject_cast<QMessageBox*>(modal)->text().toStdString();
        ClickBoxButton(modal, QMessageBox::Ok);
    });
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 170));
    EXPECT_NE(shown.find(dir / "break.wav"), std::string::npos) << shown;
    EXPECT_NE(shown.find(kEditorWarningSuffix), std::string::npos) << "a warning, not the end";
    EXPECT_FALSE(Wnd().NewFragmentDragging());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The recording has to be read before the id is taken; the other way round a failed read would
    // use up a number.
    EXPECT_EQ(Project().fragmentCounter, 0) << "no id for a fragment that was never made";
}

// A project whose counter has reached the largest id: a new fragment of any
// kind is a warning, and the project, the history and the window stay as they
// were.
TEST_F(FragmentWndTest, WithNoFragmentIdLeftEveryNewFragmentIsAWarningAndChangesNothing)
{
    AddGriddedSample();
    AddFragments({1});
    Click(At(70, 30)); // select it, for the copies
    CCuttingPress cutting(*app);
    struct Case {
        const char* name;
        QPoint press;
    };
    const Case cases[] = {
        {"a cut dragged from the cutting window", QPoint(300, 170)},
        {"an inverted copy", At(580, 50)},
        {"a reversed copy", At(580, 70)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back to the limit for each case. One more would not fit in a signed 32-bit number,
        // so the id has to be refused before counting on.
        Project().fragmentCounter = std::numeric_limits<std::int32_t>::max();
        const std::size_t steps = app->History().UndoSteps();
        CModalScript script;
        std::string shown;
        script.Then([&](QWidget* modal) {
            shown = qobject_cast<QMessageBox*>(modal)->text().toStdString();
            ClickBoxButton(modal, QMessageBox::Ok);
        });
        Click(c.press);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the sentence.
        EXPECT_EQ(shown.rfind("No more fragment numbers are left in this project.", 0), 0u) << shown;
        EXPECT_NE(shown.find(kEditorWarningSuffix), std::string::npos) << "a warning, not the end";
        EXPECT_FALSE(Wnd().NewFragmentDragging());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1}));
        EXPECT_EQ(Project().fragmentCounter, std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(app->History().UndoSteps(), steps) << "no step for an edit that made nothing";
    }
}

TEST_F(FragmentWndTest, TheSelectedFragmentHasTwoBlackOutlinesOnItsEdgeAndNoOtherHasAny)
{
    // Their rectangles start at x 65, 133 and 169: each begins 4 pixels after the end of the one
    // before.
    AddFragments({2, 1, 3});
    CPicture band;
    band.LoadBand("MainScreen", kTop, 120);
    const auto rgb = [](const CPicture& picture, int x, int y) {
        const CRgbQuad e = picture.ColourTable()[picture.At(x, y)];
        return std::uint32_t(e.red << 16 | e.green << 8 | e.blue);
    };
    // Each pixel of each fragment's rectangle and of the ring just around it,
    // against what it should show: black on the two outer rings of the
    // selected one, the picture elsewhere inside, the band around.
    const auto expectFrameOn = [&](int selected) {
        int wrong = 0, pictureBlackOnEdge = 0, edge = 0;
        for (const CFragmentWnd::CPlaced& p : Wnd().Layout(true)) {
            const CPicture& picture =
                FragmentPicture(*Project().fragments.At(p.index), Project(), app->Glyphs());
            const CRect& r = p.rect;
            for (int y = r.top - 1; y <= r.bottom; ++y)
                for (int x = r.left - 1; x <= r.right; ++x) {
                    // The distance to the nearest edge: 0 and 1 are the two outer rings, 2 and
                    // more the inside, and -1 the line of pixels just outside. With the left edge
                    // at 65, x = 64 gives -1 and x = 66 at most 1.
                    const int ring = std::min({x - r.left, r.right - 1 - x, y - r.top, r.bottom - 1 - y});
                    std::uint32_t expected;
                    // The gap of 4 pixels keeps this outside line clear of the neighbours, so the
                    // band must show through it.
                    if (ring < 0) {
                        expected = rgb(band, x, y);
                    } else if (ring < 2 && p.index == selected) {
                        expected = 0;
                    } else {
                        expected = rgb(picture, x - r.left, y - r.top);
                    }
                    // Counts how many edge pixels are black in the pictures themselves. Were most
                    // of them black, a missing frame would hardly show, and the test would prove
                    // little.
                    if (ring >= 0 && ring < 2) {
                        ++edge;
                        if (rgb(picture, x - r.left, y - r.top) == 0) ++pictureBlackOnEdge;
                    }
                    // Each wrong pixel is counted but only the first three are reported, since one
                    // misplaced frame would otherwise give hundreds of messages.
                    if ((Wnd().Canvas().At(x, y) & 0xffffffu) != expected && ++wrong <= 3)
                        ADD_FAILURE() << "fragment " << p.index << ", pixel " << x << "," << y;
                }
        }
        EXPECT_LT(pictureBlackOnEdge, edge / 2) << "the pictures' own edges tell the frame apart";
        EXPECT_EQ(wrong, 0);
    };

    {
        SCOPED_TRACE("the first, selected from the start");
        expectFrameOn(0);
    }
    {
        SCOPED_TRACE("the third, clicked");
        Click(At(200, 30)); // x 169 to 264
        ASSERT_EQ(Wnd().Selected(), 2);
        expectFrameOn(2);
    }
    {
        SCOPED_TRACE("none, once the selected last one is deleted");
        CModalScript script;
        script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::Yes); });
        Click(At(580, 30));
        ASSERT_EQ(Project().fragments.Count(), 2);
        // The selection keeps its index 2 while just places 0 and 1 are left, so it points past
        // the end and means no fragment. The -1 below matches no index, hence no frame is
        // expected.
        ASSERT_EQ(Wnd().Selected(), 2);
        expectFrameOn(-1);
    }
}

TEST_F(FragmentWndTest, DeleteAsksAndTheFragmentAfterItIsSelected)
{
    AddFragments({1, 2, 1});
    // Places the fragment with id 2, which is two beats long. Once it is deleted both beats read
    // 0, and the pattern does not get shorter.
    Project().patterns.Current().PlaceFragment(0, 2);
    const QPoint deleteButton = At(580, 30);
    EXPECT_EQ(Wnd().Selected(), 0) << "the first fragment is selected from the start";

    Click(At(110, 30)); // fragment 2
    EXPECT_EQ(Wnd().Selected(), 1);

    std::vector<std::string> questions;
    CModalScript script;
    const auto answer = [&](QMessageBox::StandardButton button) {
        // The button is captured by value because the outer call has long returned when the box
        // opens; a reference to its parameter would dangle.
        return [&, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            questions.push_back(box->text().toStdString());
            EXPECT_EQ(box->windowTitle().toStdString(), "Tamborillo confirmation");
            ClickBoxButton(modal, button);
        };
    };
    // Three answers for four clicks: the last click must open no box.
    script.Then(answer(QMessageBox::No)).Then(answer(QMessageBox::Yes)).Then(answer(QMessageBox::Yes));

    Click(deleteButton);
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1, 2, 3})) << "No changes nothing";
    Click(deleteButton);
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(Wnd().Selected(), 1) << "the fragment after it moved into its place";
    EXPECT_EQ(Project().patterns.Current().beats, (std::vector<std::int32_t>{0, 0})) << "out of the pattern";
    // This removes id 3, the last in the list, so index 1 now lies past the end and nothing is
    // selected.
    Click(deleteButton);
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1}));
    Click(deleteButton); // nothing is selected now: no question
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(questions, std::vector<std::string>(3, kDeleteFragmentQuestionText));
}

TEST_F(FragmentWndTest, DeletingTheOnlyFragmentOfTheLastRowScrollsBackToTheStart)
{
    AddFragments(std::vector<int>(14, 1));
    Click(At(300, 88)); // scroll down: the fourteenth begins the view
    ASSERT_EQ(Wnd().FirstShown(), 13);
    Click(At(70, 30)); // select it
    ASSERT_EQ(Wnd().Selected(), 13);
    CModalScript script;
    script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::Yes); });
    Click(At(580, 30));
    EXPECT_EQ(Project().fragments.Count(), 13);
    // The view began at index 13, which no longer exists with 13 fragments left, so it has to move
    // back to the row before, the first one.
    EXPECT_EQ(Wnd().FirstShown(), 0);
}

TEST_F(FragmentWndTest, CopiesAreAppendedAndTheSelectionStays)
{
    AddFragments({2, 1});
    // Samples that differ from frame to frame; the constant ones of AddFragments would look the
    // same after being reversed.
    Project().fragments.At(0)->frames = CountingFrames(2 * kBeat, 100);
    Click(At(70, 30)); // the first fragment
    struct Case {
        const char* name;
        QPoint button;
        std::function<std::int16_t(std::size_t, const CFrames&)> sample;
    };
    // Inverting flips all the bits, so 100 becomes -101, and -32768 has a partner in 32767.
    // Reversing turns the order of the frames but keeps left and right: with 400 samples, copy
    // samples 0 and 1 are the original's 398 and 399.
    const Case cases[] = {
        {"inverted", At(580, 50), [](std::size_t i, const auto& f) { return std::int16_t(~f[i]); }},
        {"reversed", At(580, 70),
         [](std::size_t i, const auto& f) { return f[(f.size() / 2 - 1 - i / 2) * 2 + i % 2]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = Project().fragments.Count();
        const std::int32_t next = Project().fragmentCounter + 1;
        Click(c.button);
        ASSERT_EQ(Project().fragments.Count(), count + 1);
        const CFragment& copy = *Project().fragments.At(count);
        const CFrames& original = Project().fragments.At(0)->frames;
        EXPECT_EQ(copy.id, next);
        EXPECT_TRUE(copy.IsInline());
        ASSERT_EQ(copy.frames.size(), original.size());
        // The odd step lands on left and right samples in turn, so both channels are checked.
        for (std::size_t i = 0; i < original.size(); i += 37)
            EXPECT_EQ(copy.frames[i], c.sample(i, original)) << i;
        // As the selection stays on the original, the second case copies that one too, and not the
        // copy just made.
        EXPECT_EQ(Wnd().Selected(), 0);
    }
}

TEST_F(FragmentWndTest, TheRightButtonHeldOnAFragmentPlaysIt)
{
    AddFragments({1, 2});
    QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, At(110, 30));
    ASSERT_EQ(device.writes.size(), 1u);
    EXPECT_TRUE(device.writes[0].looping);
    EXPECT_EQ(device.writes[0].frames, Project().fragments.At(1)->frames);
    const int resets = device.resetCount;
    // Let go where no fragment lies: the sound has to stop wherever the button comes up.
    QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, At(400, 60));
    EXPECT_GT(device.resetCount, resets) << "the release stops it";
    QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, At(400, 60)); // no fragment there
    QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, At(400, 60));
    // Still the one write from before, so the press on the empty spot played nothing.
    EXPECT_EQ(device.writes.size(), 1u);
    EXPECT_EQ(Wnd().Selected(), 0) << "the right button selects nothing";
}

TEST_F(FragmentWndTest, AClearedProjectSelectsTheFirstFragmentAgain)
{
    AddFragments(std::vector<int>(40, 1));
    Click(At(300, 88));
    Click(At(70, 30));
    ASSERT_EQ(Wnd().Selected(), 13);
    // ClearProject changes the project and returns what changed; the window learns of it through
    // Show.
    app->Show(ClearProject(Project()));
    // Index 0 although the project is empty, so the next fragment to be added is the selected one.
    EXPECT_EQ(Wnd().Selected(), 0);
    EXPECT_EQ(Wnd().FirstShown(), 0);
}

TEST_F(FragmentWndTest, AWarningDuringANewFragmentDragCanBeAnsweredAndEndsTheDrag)
{
    AddGriddedSample();
    CCuttingPress cutting(*app);
    QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 170));
    // Now over the visible part, where a release would append the fragment. That makes the release
    // further down a real check.
    QTest::mouseMove(Window(), At(300, 40));
    ASSERT_TRUE(Wnd().NewFragmentDragging());

    CModalScript script;
    bool clicked = false;
    script.Then([&](QWidget* modal) {
        // With the mouse still grabbed, a click meant for the box would go to the fragment window,
        // and the box could not be closed.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(CursorShape(), Qt::ArrowCursor);
        // The signal comes from the box itself, so it proves that the click arrived and that the
        // box was not closed some other way.
        QObject::connect(qobject_cast<QMessageBox*>(modal), &QMessageBox::buttonClicked,
                         [&] { clicked = true; });
        ClickBoxButton(modal, QMessageBox::Ok);
    });
    ShowWarning("meanwhile");
    EXPECT_TRUE(clicked) << "a real click reached the box";
    EXPECT_FALSE(Wnd().NewFragmentDragging());
    // The arrow shown for the box is gone as well, and the drag's cursor has not come back.
    EXPECT_EQ(CursorShape(), -1);
    QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, At(300, 40));
    EXPECT_EQ(Project().fragments.Count(), 0) << "the release after the cancel drops nothing";
    EXPECT_EQ(Project().fragmentCounter, 1) << "the id stays used";
}

} // namespace
