// SPDX-License-Identifier: MIT
// The pattern window: its controls, the legend, the drags onto, along and off
// the strip with their previews and cursors, auto-scroll, the loop-count
// boxes, a drag that is lost, the keys, and what plays and renders.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QFileDialog>
#include <QGuiApplication>
#include <QShortcut>

#include "app/export_commands.h"
#include "app/pattern_commands.h"
#include "app/project_commands.h"
#include "app/sample_commands.h"
#include "editor/fragment_wnd.h"
#include "editor/pattern_wnd.h"
#include "editor/program_cursors.h"
#include "graphics/wave_pictures.h"
#include "platform/texts.h"
#include "sound/sound_file.h"
#include "tests/editor/editor_fixture.h"
#include "tests/import/wav_bytes.h"
#include "tests/support/model_fixture.h"

namespace {

// Mouse events are sent to the main window, so points in a child window need that window's top
// added. Both tops have to match where the main window lays its children out, or the presses below
// land on something else.
constexpr int kTop = 212;         // the pattern window in the main window
constexpr int kFragmentTop = 309; // the fragment window
// Frames in one beat. With stereo samples a beat is 200 values, and beat b of a fragment begins at
// value 200 * b.
constexpr int kBeat = 100;

using Beats = std::vector<std::int32_t>;

// Takes a point in the pattern window's own coordinates. Only y is shifted, since x is the same in
// both windows: At(300, 10) is (300, 222) in the main window.
QPoint At(int x, int y)
{
    return QPoint(x, kTop + y);
}

// A point of the strip: column x and row y of the strip itself.
QPoint Strip(int x, int y)
{
    // The strip's corner is at (65, 26) in the pattern window. A beat is 32 pixels wide, so the 15
    // beats in view take up x 65 to 544.
    return At(65 + x, 26 + y);
}

// A point on the fragment row of the beat shown in column b of the strip.
QPoint OnBeat(int b)
{
    // Column b is counted from the first visible beat, so it equals the beat number only while the
    // strip is not scrolled. Row 30 lies between rows 21 and 44, where fragments are drawn;
    // OnBeat(3) is strip point (108, 30).
    return Strip(32 * b + 12, 30);
}

// None means that no override cursor is set, which is the state expected whenever no drag is on.
// Other catches an unexpected shape, so that it fails a comparison instead of passing for a known
// one.
enum class Cursor { None, Arrow, Forbidden, Add303, Remove301, Other };

// Reads the application-wide override cursor. The two program cursors are both bitmap cursors and
// share one shape value, so they can be told apart only by comparing their pixels with those of
// ProgramCursor.
Cursor ShownCursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    if (!c) return Cursor::None;
    if (c->shape() == Qt::ArrowCursor) return Cursor::Arrow;
    if (c->shape() == Qt::ForbiddenCursor) return Cursor::Forbidden;
    if (c->shape() != Qt::BitmapCursor) return Cursor::Other;
    const QImage image = c->pixmap().toImage();
    if (image == ProgramCursor("Cursor303").pixmap().toImage()) return Cursor::Add303;
    if (image == ProgramCursor("Cursor301").pixmap().toImage()) return Cursor::Remove301;
    return Cursor::Other;
}

// Sends real mouse and key events to the main window, then checks the model, the canvas pixels and
// the fake device. The tests often change the model directly as well, which is why some of them
// call Redraw themselves.
class PatternWndTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        StartApp();
        // Play and render do nothing while there is no beat length, so the tests start with one.
        // The first test takes it away again to check just that.
        Project().slots.beatLength = kBeat;
    }

    CPatternWnd& Wnd() { return *Main().patternWnd; }
    CProject& Project() { return app->Project(); }
    // Looks the current pattern up at each call. Lambdas that use P() therefore see the pattern
    // that is current when they run, also after Clear, InsertNew or a page turn; don't replace it
    // with a stored reference.
    CPattern& P() { return Project().patterns.Current(); }

    // Inline fragments of these lengths; beat b of fragment n sounds as
    // 100 * n + b.
    void AddFragments(const std::vector<int>& lengths)
    {
        // The tests rely on ids counting from 1 in the order of the lengths: after
        // AddFragments({2, 1, 3}), id 3 is the fragment of three beats. List indexes count from 0,
        // so that fragment has index 2.
        for (int beats : lengths) {
            auto f = std::make_unique<CFragment>();
            f->id = Project().NewFragmentId();
            f->lengthBeats = beats;
            // Two values a frame, left and right. In fragment 3 values 0 to 199 are 300 and values
            // 200 to 399 are 301, so a single sample tells which fragment and which beat is heard.
            f->frames.resize(std::size_t(beats) * kBeat * 2);
            for (std::size_t i = 0; i < f->frames.size(); ++i)
                f->frames[i] = std::int16_t(100 * f->id + std::int32_t(i / (2 * kBeat)));
            Project().fragments.Append(std::move(f));
        }
        // The fragments went into the model without passing through the windows, so both have to
        // be redrawn before a test presses on them or reads their pixels.
        Main().fragmentWnd->Redraw();
        Wnd().Redraw();
    }

    // Where fragment index i of the list is pressed in the fragment window.
    QPoint OnFragment(int index)
    {
        // The place comes from the window's own layout and not from fixed numbers, because it
        // depends on the fragments before it. The index must be that of an existing fragment; it
        // isn't checked.
        const CRect r = Main().fragmentWnd->Layout(false)[std::size_t(index)].rect;
        return QPoint(r.left + 4, kFragmentTop + r.top + 12);
    }

    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(Window(), button, Qt::NoModifier, p);
    }
    void Move(QPoint p) { QTest::mouseMove(Window(), p); }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(Window(), button, Qt::NoModifier, p);
    }
    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(p, button);
        Release(p, button);
    }
    // Press, moves through the points, release at the last.
    void Drag(QPoint from, const std::vector<QPoint>& through)
    {
        // With no points to pass through, the release comes at the press point, which gives a drag
        // without any move event.
        Press(from);
        for (QPoint p : through)
            Move(p);
        Release(through.empty() ? from : through.back());
    }

    // The whole stream the device is given, buffer after buffer, until it ends.
    std::vector<std::int16_t> PlayToTheEnd()
    {
        // Collects what is new in device.writes, then lets the device finish its oldest buffer and
        // delivers the notice, upon which the engine may queue more. Collecting comes before
        // finishing, so the last buffers are in the result by the time FinishHead finds none left.
        std::vector<std::int16_t> frames;
        std::size_t taken = 0;
        // The bound ends the loop if playback should go on for ever; the test then fails on its
        // comparison instead of hanging.
        for (int guard = 0; guard < 10000; ++guard) {
            for (; taken < device.writes.size(); ++taken)
                frames.insert(frames.end(), device.writes[taken].frames.begin(),
                              device.writes[taken].frames.end());
            if (!device.FinishHead()) break;
            DeliverNotices();
        }
        return frames;
    }

    // The frames of a WAV file of our own layout.
    static std::vector<std::int16_t> WavFrames(const std::string& path)
    {
        // Samples are read from byte 46 to the end, low byte first: the bytes 2C 01 give 300. This
        // fits just the program's own plain layout; other WAV files need CSoundFileReader.
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        std::vector<std::int16_t> frames;
        for (std::size_t i = 46; i + 1 < bytes.size(); i += 2)
            frames.push_back(std::int16_t(bytes[i] | bytes[i + 1] << 8));
        return frames;
    }

    // Saves the project as it stands, runs the command-line tool on that file and returns the
    // samples it wrote. This gives the tests a reference made outside the editor. Each call
    // overwrites song.Tamborillo and cli.wav in the test's folder.
    std::vector<std::int16_t> CliRender(const std::string& arguments)
    {
        const std::string project = dir / "song.Tamborillo", out = dir / "cli.wav";
        EXPECT_TRUE(SaveProjectFile(Project(), project));
        // The paths are quoted for the shell, but the arguments are not, so that "--group 5"
        // arrives as two words.
        const std::string command =
            std::string(TAMBORILLO_CLI_PATH) + " render '" + project + "' '" + out + "' " + arguments;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return WavFrames(out);
    }
};

// Runs one long table of clicks on the same project. Each step starts from what the step before it
// left, so a row can't be moved or dropped without working out the expected values after it again.
TEST_F(PatternWndTest, TheControlsActInTheirOrderAndKeepTheirLimits)
{
    Project().slots.beatLength = -1; // no grid yet
    int dialogs = 0;
    // Counts the requests and answers as if the user had cancelled, so a render gets as far as
    // asking for a file and writes nothing.
    app->Services().SetFileDialog([&](const CFileDialogRequest&) {
        ++dialogs;
        return std::nullopt;
    });
    // The last four numbers are the state expected after the click: the number of patterns, the
    // current index, the current pattern's group and the project's bar length. The function in
    // before, where given, changes the model just ahead of the click.
    struct Step {
        const char* name;
        QPoint at;
        Qt::MouseButton button;
        int count, current, group, barLength;
        std::function<void()> before = {};
    };
    const QPoint up = At(300, 10), down = At(300, 90), left = At(48, 50), right = At(560, 50);
    const QPoint play = At(486, 86), stop = At(505, 86), render = At(538, 86);
    const QPoint newButton = At(580, 30), deleteButton = At(580, 50), barButton = At(580, 65);
    const QPoint groupBox = At(110, 84), playGroup = At(130, 84), renderGroup = At(155, 84);
    // NEW puts a pattern of group 1 before the current one, which is in group 9, so the group
    // column shows which of the two is current. The bar length belongs to the whole list and not
    // to a pattern: it goes from 4 to 5, then round to 2, and stays 2 through both deletions.
    const Step steps[] = {
        {"up with one pattern", up, Qt::LeftButton, 1, 0, 1, 4},
        {"down with one pattern", down, Qt::LeftButton, 1, 0, 1, 4},
        {"left at beat 0", left, Qt::LeftButton, 1, 0, 1, 4},
        {"right past an empty pattern's end", right, Qt::LeftButton, 1, 0, 1, 4},
        {"play without a beat length", play, Qt::LeftButton, 1, 0, 1, 4},
        {"render without a beat length", render, Qt::LeftButton, 1, 0, 1, 4},
        {"play the group without one", playGroup, Qt::LeftButton, 1, 0, 1, 4},
        {"render the group without one", renderGroup, Qt::LeftButton, 1, 0, 1, 4},
        {"group up", groupBox, Qt::LeftButton, 1, 0, 2, 4},
        {"group down", groupBox, Qt::RightButton, 1, 0, 1, 4},
        {"group down at 1", groupBox, Qt::RightButton, 1, 0, 1, 4},
        {"group up to 9", groupBox, Qt::LeftButton, 1, 0, 9, 4, [&] { P().groupNumber = 8; }},
        {"group up at 9", groupBox, Qt::LeftButton, 1, 0, 9, 4},
        {"NEW before the current one", newButton, Qt::LeftButton, 2, 0, 1, 4},
        {"down", down, Qt::LeftButton, 2, 1, 9, 4},
        {"down at the last", down, Qt::LeftButton, 2, 1, 9, 4},
        {"up", up, Qt::LeftButton, 2, 0, 1, 4},
        {"TIMESIG", barButton, Qt::LeftButton, 2, 0, 1, 5},
        {"TIMESIG from 5", barButton, Qt::LeftButton, 2, 0, 1, 2},
        {"DELETE the first", deleteButton, Qt::LeftButton, 1, 0, 9, 2},
        {"DELETE the only one", deleteButton, Qt::LeftButton, 1, 0, 1, 2, [&] { P().SetFlag(2, 0); }},
        {"stop", stop, Qt::LeftButton, 1, 0, 1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The flag set before the last DELETE gives the pattern length 3. Without it the pattern
        // would be empty already, and the length of 0 checked below would not show that it was
        // replaced.
        if (s.before) s.before();
        Click(s.at, s.button);
        EXPECT_EQ(Project().patterns.Count(), s.count);
        EXPECT_EQ(Project().patterns.currentPattern, s.current);
        EXPECT_EQ(P().groupNumber, s.group);
        EXPECT_EQ(Project().patterns.barLength, s.barLength);
        // Holds for the right arrow too, because an empty pattern has length 0 and the strip
        // scrolls no further than the length.
        EXPECT_EQ(Wnd().FirstVisibleBeat(), 0);
    }
    EXPECT_EQ(P().length, 0) << "deleting the only pattern leaves a new empty one";
    EXPECT_TRUE(device.writes.empty()) << "nothing plays without a beat length";
    EXPECT_EQ(dialogs, 0) << "nor does a render ask for a file";

    // With a beat length, play, the group and the renders act.
    Project().slots.beatLength = kBeat;
    // With fewer beats the start would queue the whole pattern at once.
    AddFragments({8}); // longer than the five buffers the start queues
    P().PlaceFragment(0, 1);
    Click(play);
    EXPECT_TRUE(app->Engine().IsPlaying());
    Click(stop);
    EXPECT_FALSE(app->Engine().IsPlaying());
    // Two renders, of the pattern and of its group, and each asks once for a file, which makes 2.
    Click(render);
    Click(renderGroup);
    EXPECT_EQ(dialogs, 2);
}

// The furthest first beat equals the pattern's length. A flag on beat 2 makes the length 3, so the
// right arrow stops at 3, where the first column is the empty beat after the last one.
TEST_F(PatternWndTest, TheArrowsScrollTheStripToTheBeatJustPastTheEnd)
{
    P().SetFlag(2, 0); // length 3
    const QPoint left = At(48, 50), right = At(560, 50);
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 5; ++i) {
        Click(right);
        seen.push_back(Wnd().FirstVisibleBeat());
    }
    Click(left);
    seen.push_back(Wnd().FirstVisibleBeat());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 3, 3, 2}));
}

// Presses at the edges of the legend's items and drops what was picked up on beat 3. The
// neighbouring cases, such as x 225 and 226 or 229 and 230, fix the first and last pixel that pick
// something up; y 11, 12, 20 and 21 do so for the rows.
TEST_F(PatternWndTest, TheLegendHandsOutFlagsAndLoopEndsOfItsTracks)
{
    struct Case {
        int x, y;
        CPatternWnd::DragKind kind;
        int track;
    };
    using K = CPatternWnd::DragKind;
    const Case cases[] = {
        {226, 12, K::Flag, 0}, {229, 20, K::Flag, 0}, {230, 15, K::None, 0}, {236, 15, K::Flag, 1},
        {259, 15, K::Flag, 3}, {260, 15, K::None, 0}, {225, 15, K::None, 0}, {226, 11, K::None, 0},
        {226, 21, K::None, 0}, {355, 15, K::Loop, 0}, {360, 15, K::Loop, 0}, {361, 15, K::None, 0},
        {375, 15, K::Loop, 2}, {390, 20, K::Loop, 3}, {391, 15, K::None, 0}, {394, 15, K::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Project().patterns.Clear();
        Press(At(c.x, c.y));
        EXPECT_EQ(Wnd().Dragging(), c.kind);
        // The pointer is still on the legend here. An item that came from outside the strip can't
        // be dropped there, so the cursor is the forbidden one from the press on.
        EXPECT_EQ(ShownCursor(), c.kind == K::None ? Cursor::None : Cursor::Forbidden);
        Move(OnBeat(3));
        Release(OnBeat(3));
        EXPECT_EQ(Wnd().Dragging(), K::None);
        if (c.kind == K::None) {
            // With nothing picked up, the same move and release over the strip must not make the
            // pattern longer.
            EXPECT_EQ(P().length, 0);
            continue;
        }
        // A drop on beat 3 makes the empty pattern 4 beats long. This is an ASSERT because the
        // lines below index entry 3.
        ASSERT_EQ(P().length, 4);
        const std::size_t t = std::size_t(c.track);
        if (c.kind == K::Flag) {
            EXPECT_EQ(P().flags[t][3], 1);
        } else {
            EXPECT_EQ(P().loopCounts[t][3], 2) << "a loop end from the legend has count 2";
            EXPECT_EQ(P().shownTrack[3], c.track);
        }
    }
}

// The beat is the first visible one plus the strip column divided by 32, rounded down. Column 479
// gives 14, column 480 gives 15, and column 40 with the strip scrolled by two gives 2 + 1 = 3.
TEST_F(PatternWndTest, AFragmentFromTheFragmentWindowLandsOnTheBeatUnderThePointer)
{
    AddFragments({2});
    struct Case {
        const char* name;
        std::int32_t firstVisible;
        int stripX;
        std::int32_t beat;
    };
    const Case cases[] = {
        {"the first column", 0, 0, 0},     {"the last pixel of a beat", 0, 31, 0},
        {"the next beat", 0, 32, 1},       {"the last column shown", 0, 479, 14},
        {"one past the view", 0, 480, 15}, {"scrolled by two", 2, 40, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().patterns.Clear();
        // Twenty beats hold even a drop on beat 15 with its second beat on 16, so the drop doesn't
        // change the length and the whole vector can be compared.
        P().Grow(20);
        // Scrolls just to the right, which is enough while the cases are in rising order of
        // firstVisible. A case that goes back needs the loop to the left as well, as in the next
        // test.
        while (Wnd().FirstVisibleBeat() < c.firstVisible)
            Wnd().ScrollRight();
        Press(OnFragment(0));
        EXPECT_EQ(Wnd().Dragging(), CPatternWnd::DragKind::Fragment);
        EXPECT_FALSE(Wnd().DragFromStrip());
        Move(Strip(c.stripX, 30));
        Release(Strip(c.stripX, 30));
        Beats expected(20, 0);
        // The first beat of a fragment holds its id, its further beats hold -1 and an empty beat
        // holds 0.
        expected[std::size_t(c.beat)] = 1;
        expected[std::size_t(c.beat) + 1] = -1;
        EXPECT_EQ(P().beats, expected);
        // The pattern refers to the fragment by id, so placing one adds nothing to the fragment
        // list.
        EXPECT_EQ(Project().fragments.Count(), 1);
    }
}

// The mouse area is one pixel wider than the 480 pixels drawn. Window x 545 is strip column 480,
// and 480 / 32 = 15 is the beat after the 14 shown last; x 546 is outside.
TEST_F(PatternWndTest, APressOnTheStripsLastColumnPicksUpWhatLiesOnTheBeatPastTheView)
{
    AddFragments({1, 2});
    using K = CPatternWnd::DragKind;
    // The function onThePattern tells whether the item is still in the model. For the two-beat
    // fragment it looks at both beats, so a fragment that was half removed still counts as there.
    struct Case {
        const char* name;
        std::int32_t firstVisible;
        std::function<void()> place;
        int y;
        K kind;
        std::function<bool()> onThePattern;
    };
    const Case cases[] = {
        {"a fragment on beat 15", 0, [&] { P().PlaceFragment(15, 1); }, 50, K::Fragment,
         [&] { return P().beats[15] != 0; }},
        {"the second beat of a fragment begun on beat 14", 0, [&] { P().PlaceFragment(14, 2); }, 50,
         K::Fragment, [&] { return P().beats[14] != 0 || P().beats[15] != 0; }},
        {"scrolled by three: a fragment on beat 18", 3, [&] { P().PlaceFragment(18, 1); }, 50, K::Fragment,
         [&] { return P().beats[18] != 0; }},
        {"a flag of track 0 on beat 15", 0, [&] { P().SetFlag(15, 0); }, 26 + 18, K::Flag,
         [&] { return P().flags[0][15] != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().patterns.Clear();
        c.place();
        P().Grow(20);
        // Scrolling goes both ways because the case scrolled by three is followed by one at 0.
        // Grow(20) comes first, as the strip can't scroll beyond the pattern's length.
        while (Wnd().FirstVisibleBeat() > c.firstVisible)
            Wnd().ScrollLeft();
        while (Wnd().FirstVisibleBeat() < c.firstVisible)
            Wnd().ScrollRight();
        // One column further right is outside the strip and picks up nothing.
        Click(At(546, c.y));
        EXPECT_EQ(Wnd().Dragging(), K::None);
        // Shows that the click outside took nothing, and also that the item was there to begin
        // with. Without this the checks after the press would pass on an empty pattern.
        ASSERT_TRUE(c.onThePattern());

        Press(At(545, c.y));
        EXPECT_EQ(Wnd().Dragging(), c.kind);
        EXPECT_TRUE(Wnd().DragFromStrip());
        EXPECT_FALSE(c.onThePattern()) << "it left the pattern at the press";
        // The point is below the strip's last row for the mouse, so the release drops the item
        // nowhere.
        Move(At(250, 88));
        Release(At(250, 88));
        EXPECT_FALSE(c.onThePattern()) << "dropped off the strip, it is gone";
        EXPECT_EQ(Project().fragments.Count(), 2);
    }
}

// The middle pattern is 2 beats long and the strip is scrolled to beat 5. Were the position cut
// back to the length of the pattern shown, it would be lost there, and the third pattern would
// then show from the wrong beat.
TEST_F(PatternWndTest, PagingToAnotherPatternKeepsTheScrollPositionOfTheStrip)
{
    AddFragments({1, 2});
    // Made from the last: each new pattern goes before the current one.
    P().PlaceFragment(7, 2); // pattern 2: 9 beats
    // InsertNew makes the new pattern current, so the P() calls that follow fill that one and the
    // earlier patterns move up by one index.
    Project().patterns.InsertNew();
    P().SetFlag(1, 0); // pattern 1: 2 beats
    Project().patterns.InsertNew();
    P().PlaceFragment(6, 1); // pattern 0: 10 beats
    P().Grow(10);
    Wnd().Redraw();
    const QPoint right = At(560, 50), up = At(300, 10), down = At(300, 90);
    for (int i = 0; i < 5; ++i)
        Click(right);
    ASSERT_EQ(Wnd().FirstVisibleBeat(), 5);

    // The main window is made active before the key is sent, as shortcuts act just in the active
    // window. A failed ASSERT inside a lambda leaves the lambda and not the test, so the checks
    // after it still run.
    const auto key = [&](Qt::Key k) {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), k);
    };
    // The fragment rows of the strip: which fragment begins in which shown
    // beat, 0 for one that shows white past its separator.
    const auto shown = [&](int column) -> std::int32_t {
        // Compares the canvas with the beginning of each fragment's picture over 30 by 24 pixels,
        // from pixel 2 of the column on, past the separator. A column that matches neither
        // fragment and isn't white gives -1, which is what the second beat of a fragment gives.
        const int x = 65 + 32 * column;
        for (std::int32_t id : {1, 2}) {
            const CPicture& picture =
                FragmentPicture(*Project().fragments.FindById(id), Project(), app->Glyphs());
            bool same = true;
            for (int px = 2; px < 32 && same; ++px)
                for (int py = 0; py < 24 && same; ++py) {
                    const CRgbQuad e = picture.ColourTable()[picture.At(px, py)];
                    // The canvas holds a colour as one number with red highest, and the picture
                    // holds indexes into a colour table. The mask drops the canvas's top byte,
                    // which has no counterpart in the table.
                    same = (Wnd().Canvas().At(x + px, 26 + 21 + py) & 0xffffffu) ==
                           std::uint32_t(e.red << 16 | e.green << 8 | e.blue);
                }
            if (same) return id;
        }
        for (int px = 2; px < 32; ++px)
            for (int py = 21; py < 45; ++py)
                if (Wnd().Canvas().At(x + px, 26 + py) != kCanvasWhite) return -1;
        return 0;
    };
    using Shown = std::vector<std::int32_t>;
    const auto strip = [&] {
        Shown columns;
        for (int b = 0; b < 4; ++b)
            columns.push_back(shown(b));
        return columns;
    };
    // Column 1 is beat 5 + 1 = 6, where fragment 1 was placed. This also checks the shown function
    // before the paging steps depend on it.
    EXPECT_EQ(strip(), (Shown{0, 1, 0, 0})) << "beat 6 in the second column";

    struct Step {
        const char* name;
        std::function<void()> page;
        int current;
        Shown strip;
    };
    // Pattern 2 has fragment 2 on beats 7 and 8. From beat 5 these are columns 2 and 3, hence {0,
    // 0, 2, -1}. Pattern 1 ends before beat 5, so its columns are blank.
    const Step steps[] = {
        {"Page Down", [&] { key(Qt::Key_PageDown); }, 1, {0, 0, 0, 0}},
        {"Page Down again", [&] { key(Qt::Key_PageDown); }, 2, {0, 0, 2, -1}},
        {"the up arrow", [&] { Click(up); }, 1, {0, 0, 0, 0}},
        {"the up arrow again", [&] { Click(up); }, 0, {0, 1, 0, 0}},
        {"the down arrow", [&] { Click(down); }, 1, {0, 0, 0, 0}},
        {"Page Up", [&] { key(Qt::Key_PageUp); }, 0, {0, 1, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.page();
        EXPECT_EQ(Project().patterns.currentPattern, s.current);
        EXPECT_EQ(Wnd().FirstVisibleBeat(), 5);
        EXPECT_EQ(strip(), s.strip) << "the pattern shown from beat 5";
    }
}

// The drop puts the fragment's first beat under the pointer, whichever beat it was held by. The
// fragment lies on beats 1 to 3 and is held on beat 3, so it then begins on beat 3 and the pattern
// grows to 6 beats.
TEST_F(PatternWndTest, AFragmentHeldByItsThirdBeatAndDroppedWithoutMovingMovesTwoBeatsRight)
{
    AddFragments({3});
    P().PlaceFragment(1, 1);
    Drag(OnBeat(3), {});
    EXPECT_EQ(P().beats, (Beats{0, 0, 0, 1, -1, -1}));
}

// An item picked up from the strip is taken out of the pattern at the press, and a drop outside
// simply doesn't put it back. The fragment itself stays in the project's list, and the length
// stays 3 even if the last beat is now empty.
TEST_F(PatternWndTest, DraggedOffTheStripAnItemLeavesThePatternButNotTheList)
{
    AddFragments({2});
    struct Case {
        const char* name;
        QPoint from;
        std::function<bool()> stillThere;
    };
    // Where the press falls within the 32 pixels of beat 2 decides what is taken: pixel 2 in row
    // 18 holds the flag of track 0, pixel 28 in row 6 the loop end of track 3.
    const Case cases[] = {
        {"a fragment", OnBeat(1), [&] { return P().beats[1] != 0; }},
        {"a flag", Strip(32 * 2 + 2, 18), [&] { return P().flags[0][2] != 0; }},
        {"a loop end", Strip(32 * 2 + 28, 6), [&] { return P().loopCounts[3][2] != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().patterns.Clear();
        P().PlaceFragment(1, 1);
        P().SetFlag(2, 0);
        P().SetLoop(2, 3, 5);
        Press(c.from);
        EXPECT_TRUE(Wnd().DragFromStrip());
        EXPECT_FALSE(c.stillThere()) << "it left the pattern at the press";
        Move(At(250, 88));
        Release(At(250, 88));
        EXPECT_FALSE(c.stillThere());
        EXPECT_EQ(Project().fragments.Count(), 1);
        EXPECT_EQ(P().length, 3);
    }
    // One moved along the strip keeps its count.
    Project().patterns.Clear();
    // The count 5 differs from the 2 that a loop end from the legend gets, so a move that made a
    // new loop end would be noticed.
    P().SetLoop(2, 3, 5);
    Drag(Strip(32 * 2 + 28, 6), {Strip(32 * 6 + 28, 6)});
    EXPECT_EQ(P().loopCounts[3][2], 0);
    EXPECT_EQ(P().loopCounts[3][6], 5);
}

// While a drag is over the strip, the canvas shows the pattern as it would be after a drop, but
// the model must be unchanged once the move has been handled. The checks therefore compare the
// model with a copy and the pixels with the fragment's picture.
TEST_F(PatternWndTest, EveryMovePreviewsTheDropAndLeavesThePatternAsItWas)
{
    AddFragments({3, 1});
    P().PlaceFragment(0, 2);
    P().SetLoop(1, 2, 4);
    const CPattern::CArrangement before = P().Arrangement();
    CFragment& three = *Project().fragments.At(0);
    const CPicture& picture = FragmentPicture(three, Project(), app->Glyphs());

    Press(OnFragment(0));
    // Beat 0 is taken by another fragment, 5 is past the end of the pattern, and on 13 and 14 the
    // three beats run out of the view. The last one, 3, is where the release then drops it.
    for (int b : {0, 5, 13, 14, 3}) {
        SCOPED_TRACE(b);
        Move(OnBeat(b));
        EXPECT_EQ(P().length, before.length) << "the preview grows the pattern only while it draws";
        EXPECT_EQ(P().beats, before.beats);
        EXPECT_EQ(P().loopCounts, before.loopCounts);
        EXPECT_EQ(P().shownTrack, before.shownTrack);
        EXPECT_FALSE(P().HasSnapshot());
        // The strip shows the fragment where a drop would put it (columns
        // past the strip are not drawn).
        const int x = 65 + 32 * b;
        // Starts past the separator and takes every seventh column of one row. For beat 13, x is
        // 481, so columns below 64 are compared, which is two of the three beats.
        for (int column = 2; column < 96 && x + column < 545; column += 7) {
            const CRgbQuad e = picture.ColourTable()[picture.At(column, 12)];
            EXPECT_EQ(Wnd().Canvas().At(x + column, 26 + 21 + 12) & 0xffffffu,
                      std::uint32_t(e.red << 16 | e.green << 8 | e.blue))
                << "column " << column;
        }
    }
    Release(OnBeat(3));
    // The drop does what the previews only drew: beat 0 keeps fragment 2, and the pattern grows
    // from 2 to 6 beats.
    EXPECT_EQ(P().beats, (Beats{2, 0, 0, 1, -1, -1}));
}

// The cursor depends on where the item came from and whether the pointer is over the strip.
// Outside the strip an item from the pattern would be removed, while a new one just can't be
// dropped.
TEST_F(PatternWndTest, TheCursorSaysWhatADropThereWouldDo)
{
    AddFragments({1});
    struct Case {
        const char* name;
        QPoint from; // the press
        Cursor inStrip, outside;
    };
    const QPoint fromStrip = OnBeat(0), fromLegend = At(236, 15);
    const Case cases[] = {
        {"from the strip", fromStrip, Cursor::Arrow, Cursor::Remove301},
        {"from the legend", fromLegend, Cursor::Add303, Cursor::Forbidden},
        {"from the fragment window", QPoint(), Cursor::Add303, Cursor::Forbidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().patterns.Clear();
        P().PlaceFragment(0, 1);
        Press(c.from.isNull() ? OnFragment(0) : c.from);
        Move(OnBeat(4));
        EXPECT_EQ(ShownCursor(), c.inStrip);
        // Row 49 and column 480 still count as the strip, row 50 no longer does. The two moves fix
        // the lower edge.
        Move(Strip(480, 49)); // the strip's last point for the mouse
        EXPECT_EQ(ShownCursor(), c.inStrip);
        Move(Strip(200, 50));
        EXPECT_EQ(ShownCursor(), c.outside);
        Move(QPoint(300, 380)); // over the fragment window
        EXPECT_EQ(ShownCursor(), c.outside);
        Release(QPoint(300, 380));
        // The end of a drag has to undo both the override cursor and the mouse grab, whatever the
        // drop did. A grab left behind would send later clicks to the wrong window.
        EXPECT_EQ(ShownCursor(), Cursor::None);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

// Each move beyond an edge scrolls by one beat, within the same limits as the arrows: 0 and the
// pattern's length, here 4. Six moves a side are more than the four needed, so the stop at each
// limit is seen too.
TEST_F(PatternWndTest, DraggingPastAnEdgeScrollsOneBeatPerMove)
{
    AddFragments({1});
    P().Grow(4);
    Press(OnFragment(0));
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 6; ++i) {
        // The y changes with i so that each event is a move to a new point and not a repeat of the
        // last one.
        Move(At(600, 40 + i)); // right of the strip
        seen.push_back(Wnd().FirstVisibleBeat());
    }
    for (int i = 0; i < 6; ++i) {
        Move(At(20, 40 + i)); // left of it
        seen.push_back(Wnd().FirstVisibleBeat());
    }
    Release(At(20, 45));
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 4, 4, 4, 3, 2, 1, 0, 0, 0}))
        << "on to the pattern's length, back to 0";
}

// A left click on a loop-count box adds one and a right click takes one off, within 1 to 9. From
// 8, two clicks reach 9 and stay; nine right clicks then need eight to reach 1 and stay on the
// ninth.
TEST_F(PatternWndTest, LoopCountBoxesGoUpAndDownAndARightReleaseElsewherePlaysFromItsBeat)
{
    AddFragments({1, 1, 1});
    for (int b = 0; b < 3; ++b)
        P().PlaceFragment(b, b + 1);
    P().SetLoop(1, 1, 8);
    const QPoint box = Strip(32 + 10, 12);
    Click(box);
    Click(box);
    EXPECT_EQ(P().loopCounts[1][1], 9) << "no higher than 9";
    EXPECT_EQ(Wnd().Dragging(), CPatternWnd::DragKind::None);
    for (int i = 0; i < 9; ++i)
        Click(box, Qt::RightButton);
    EXPECT_EQ(P().loopCounts[1][1], 1) << "no lower than 1";
    EXPECT_TRUE(device.writes.empty()) << "a right release on a box plays nothing";

    Click(OnBeat(2), Qt::RightButton);
    ASSERT_FALSE(device.writes.empty());
    // Fragments 1 to 3 lie on beats 0 to 2, so the right click on beat 2 starts with fragment 3,
    // whose first beat sounds as 300.
    EXPECT_EQ(device.writes[0].frames[0], 300) << "from the beat under the pointer";
}

// Takes a drag away from the window in five ways. Each must end the drag, free the mouse, take the
// cursor off and restore the pattern, and the button release that still comes later must do
// nothing.
TEST_F(PatternWndTest, ALostDragIsCancelledAndTheItemPutBackWhereItWas)
{
    AddFragments({2});
    QWidget other;
    struct Case {
        const char* name;
        std::function<void()> lose;
    };
    const Case cases[] = {
        {"a warning box, answered with a click",
         [&] {
             CModalScript script;
             bool clicked = false;
             // The check for the grabber runs while the box is open: a grab still held then would
             // keep the mouse from the box. The click on OK and the clicked flag show that the box
             // can really be answered.
             script.Then([&](QWidget* modal) {
                 EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
                 QObject::connect(qobject_cast<QMessageBox*>(modal), &QMessageBox::buttonClicked,
                                  [&] { clicked = true; });
                 ClickBoxButton(modal, QMessageBox::Ok);
             });
             // ShowWarning doesn't return until the box is closed, so it is started from a timer
             // and runs inside the event loop of qWaitFor.
             QTimer::singleShot(0, [] { ShowWarning("meanwhile"); });
             EXPECT_TRUE(QTest::qWaitFor(
                 [&] { return script.Handled() == 1 && !QApplication::activeModalWidget(); }));
             EXPECT_TRUE(clicked);
         }},
        {"a file dialog",
         [&] {
             // The replacement dialog opens no window, so here it is asking for a file that
             // cancels the drag, not a change of the active window.
             app->Services().SetFileDialog([](const CFileDialogRequest&) { return std::nullopt; });
             (void)AskFilePath(CFileDialogRequest{});
         }},
        {"another window activated",
         [&] {
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !Main().isActiveWindow(); }));
         }},
        {"minimised",
         [&] {
             Main().showMinimized();
             Main().showNormal();
         }},
        {"Escape", [&] { QTest::keyClick(Window(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the other window in front. The main window has to be
        // active again, or the drag would be lost before the case begins.
        other.hide();
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        Project().patterns.Clear();
        P().PlaceFragment(3, 1);
        // Two loop ends share beat 3, and the last one set is the one shown. Putting track 2 back
        // by setting it once more would restore the count but show track 2 instead of 1, which the
        // comparison of shownTrack would catch.
        P().SetLoop(3, 1, 6);
        P().SetLoop(3, 2, 7); // shows track 2
        P().SetLoop(3, 1, 6); // shows track 1 again
        const CPattern::CArrangement before = P().Arrangement();

        Press(Strip(32 * 3 + 28, 10)); // the loop end of track 2
        ASSERT_EQ(Wnd().Dragging(), CPatternWnd::DragKind::Loop);
        Move(OnBeat(6));
        c.lose();
        EXPECT_EQ(Wnd().Dragging(), CPatternWnd::DragKind::None);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(ShownCursor(), Cursor::None);
        EXPECT_EQ(P().loopCounts, before.loopCounts) << "put back";
        EXPECT_EQ(P().shownTrack, before.shownTrack) << "exactly as it was";
        EXPECT_EQ(P().beats, before.beats);
        Release(OnBeat(6)); // the release that follows drops nothing
        EXPECT_EQ(P().loopCounts, before.loopCounts);
    }
}

// The fragment list may change while a fragment is carried. The drag then goes on with nothing to
// preview or drop, and the release ends it in the usual way with the pattern unchanged.
TEST_F(PatternWndTest, ADragOfAFragmentThatNoLongerExistsDropsNothing)
{
    AddFragments({1, 2});
    P().PlaceFragment(0, 1);
    const Beats before = P().beats;
    Press(OnFragment(1));
    Move(OnBeat(2));
    Project().fragments.RemoveAt(1); // gone while it is carried
    Move(OnBeat(3));
    EXPECT_EQ(P().beats, before);
    Release(OnBeat(3));
    EXPECT_EQ(P().beats, before);
    EXPECT_EQ(Wnd().Dragging(), CPatternWnd::DragKind::None);
}

// A project whose current pattern loops and whose group holds another pattern.
class PatternPlayTest : public PatternWndTest {
protected:
    // Builds three patterns, each new one before the current. In the end index 0 is group 2, index
    // 1 the other one of group 5, and index 2 the looping one, 7 beats long with beat 3 empty.
    void SetUp() override
    {
        PatternWndTest::SetUp();
        AddFragments({2, 1, 3});
        P().groupNumber = 5;
        P().PlaceFragment(0, 1);
        P().PlaceFragment(2, 2);
        P().SetFlag(1, 0);
        // Track 0 loops from the flag on beat 1 to the loop end on beat 2, three times in all, so
        // the pattern's 7 beats last 11 when played.
        P().SetLoop(2, 0, 3);
        P().PlaceFragment(4, 3);
        Project().patterns.InsertNew();
        P().groupNumber = 5;
        P().PlaceFragment(1, 3);
        Project().patterns.InsertNew(); // another group, not heard
        P().groupNumber = 2;
        P().PlaceFragment(0, 2);
        Project().patterns.SelectNext();
        Project().patterns.SelectNext(); // the looping pattern is current
        Wnd().Redraw();
    }
};

// What the device is given is compared sample by sample with the file the command-line tool
// writes, so playback and render can't drift apart unnoticed, neither in the mix nor in the loops.
TEST_F(PatternPlayTest, PlayAndPlayTheGroupQueueWhatTheCommandLineToolRenders)
{
    struct Case {
        const char* name;
        QPoint button;
        std::string cliArguments;
    };
    const Case cases[] = {
        {"the pattern", At(486, 86), ""},
        {"the group", At(130, 84), "--group 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> rendered = CliRender(c.cliArguments);
        // PlayToTheEnd collects from the first entry of writes, so those of the case before have
        // to go first.
        device.writes.clear();
        Click(c.button);
        const std::vector<std::int16_t> played = PlayToTheEnd();
        EXPECT_EQ(played.size(), rendered.size());
        EXPECT_TRUE(played == rendered) << "the frames queued are those of the render";
    }
}

// Finishes one buffer at a time and notes the beat the window reports. The loop over beats 1 and 2
// is heard three times, then 3 to 6 follow, and -1 says that nothing is heard any more.
TEST_F(PatternPlayTest, TheCursorFollowsTheBeatBeingHeardLoopsIncluded)
{
    Click(At(486, 86));
    std::vector<std::int32_t> heard{Wnd().HeardBeat()};
    while (device.FinishHead()) {
        DeliverNotices();
        heard.push_back(Wnd().HeardBeat());
    }
    EXPECT_EQ(heard, (std::vector<std::int32_t>{0, 1, 2, 1, 2, 1, 2, 3, 4, 5, 6, -1}));

    // The cursor is drawn under the beat heard, and only while it is heard.
    const auto cursorUnder = [&](int column) {
        // Strip row 47 is just below the fragments, which end at row 44, so a pixel there that
        // isn't white belongs to the cursor and not to a fragment.
        return Wnd().Canvas().At(65 + 32 * column + 10, 26 + 47) != kCanvasWhite;
    };
    Click(At(486, 86));
    EXPECT_EQ(Wnd().HeardBeat(), 0);
    EXPECT_TRUE(cursorUnder(0));
    device.FinishHead();
    DeliverNotices();
    EXPECT_FALSE(cursorUnder(0));
    EXPECT_TRUE(cursorUnder(1));
    // Another pattern shown: not heard, no cursor; back: there it is.
    Click(At(300, 10));
    EXPECT_EQ(Wnd().HeardBeat(), -1);
    Click(At(300, 90));
    EXPECT_TRUE(cursorUnder(1));
    Click(At(505, 86)); // stop
    EXPECT_EQ(Wnd().HeardBeat(), -1);
    EXPECT_FALSE(cursorUnder(1));
}

// Starts the render after the first buffer, with the pattern partly played. The file must still
// begin at beat 0 and hold everything, so it is compared with a render made while nothing played.
TEST_F(PatternPlayTest, ARenderWhilePlayingWritesTheWholeFile)
{
    const std::vector<std::int16_t> rendered = CliRender("");
    const std::string out = dir / "while-playing.wav";
    // A format filter begins at position 0 of the list, so rfind with 0 tests the beginning alone;
    // further kinds may follow.
    app->Services().SetFileDialog([&](const CFileDialogRequest& request) {
        EXPECT_EQ(std::string(request.filter).rfind("WAV 16-bit, 44 100 Hz (*.wav *.WAV)|*.wav;*.WAV|", 0),
                  0u)
            << "our own WAV file first";
        return std::optional<std::string>(out);
    });
    Click(At(486, 86));
    device.FinishHead();
    DeliverNotices();
    ASSERT_TRUE(app->Engine().IsPlaying());
    Click(At(538, 86));
    EXPECT_FALSE(app->Engine().IsPlaying()) << "the render stopped the playback";
    EXPECT_TRUE(WavFrames(out) == rendered);
}

// The kind chosen in the save dialog's filter is the kind of file written:
// read back with the sound layer's reader, and our own WAV file byte for byte
// what the command-line tool writes.
TEST_F(PatternPlayTest, TheRenderDialogsFilterChoosesTheFormat)
{
    const std::vector<std::int16_t> rendered = CliRender("");
    const std::int64_t frames = std::int64_t(rendered.size() / 2);
    struct Case {
        CAudioFormat format;
        const char* container;
        const char* encoding;
    };
    const Case cases[] = {
        {{CSampleEncoding::Wav16, 44100}, "WAV", "16-bit"},
        {{CSampleEncoding::Flac24, 44100}, "FLAC", "24-bit"},
        {{CSampleEncoding::WavFloat, 48000}, "WAV", "32-bit float"},
        {{CSampleEncoding::OggVorbis, 96000}, "Ogg", "Vorbis"},
    };
    const std::vector<CAudioFormat>& offered = RenderDialogFormats();
    EXPECT_EQ(offered.size(), 18u) << "six kinds at three rates";
    for (const Case& c : cases) {
        // The position in the offered list is also the filter's number in the dialog, so the order
        // of RenderDialogFormats and that of the filters have to agree.
        const int index = int(std::find(offered.begin(), offered.end(), c.format) - offered.begin());
        const std::string out =
            dir / ("render-" + std::to_string(index) + "." + FileExtension(c.format.encoding));
        SCOPED_TRACE(out);
        app->Services().SetFileDialog([&](const CFileDialogRequest& request) {
            EXPECT_EQ(*request.chosenFilter, 0) << "the dialog starts at our own WAV file";
            *request.chosenFilter = index;
            return std::optional<std::string>(out);
        });
        Click(At(538, 86));
        CSoundFileReader reader(out);
        EXPECT_EQ(reader.Format().rate, c.format.rate);
        EXPECT_EQ(reader.Format().container.rfind(c.container, 0), 0u) << reader.Format().container;
        EXPECT_NE(reader.Format().Describe().find(c.encoding), std::string::npos)
            << reader.Format().Describe();
        // Room for the highest rate: 96 000 / 44 100 is about 2.18, so three times the samples
        // plus a few is enough. ReadShort counts in frames and a frame is two values, hence the
        // division and the multiplication by 2.
        std::vector<std::int16_t> back(rendered.size() * 3 + 64);
        back.resize(reader.ReadShort(back.data(), back.size() / 2) * 2);
        if (c.format.rate == 44100 && c.format.encoding != CSampleEncoding::OggVorbis) {
            EXPECT_TRUE(back == rendered) << "lossless at our own rate";
        } else {
            // At another rate, or with a lossy encoding, the samples differ, so just the length is
            // compared. 1100 frames at 44 100 Hz become about 1197 at 48 000 Hz; two frames either
            // way are allowed for rounding.
            EXPECT_NEAR(double(back.size() / 2), double(frames) * c.format.rate / 44100, 2);
        }
        if (c.format.IsOwnWav()) {
            EXPECT_TRUE(WavFrames(out) == rendered);
        }
    }
}

// Qt's own dialog: the filter the user picks is what comes back, and a name
// typed without an extension gets that kind's.
TEST_F(PatternPlayTest, TheRealSaveDialogTellsWhichFilterWasChosen)
{
    const std::string folder = dir / "renders";
    std::filesystem::create_directory(folder);
    app->Services().SetLastFolder(QString::fromStdString(folder));
    CModalScript script;
    // The script is set up before the click, because the click doesn't return until the dialog has
    // been closed.
    script.Then([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
        const QStringList filters = dialog->nameFilters();
        // Value(0) gives an empty string when no filter matches, and the check after it then lists
        // the filters there are.
        const QString flac = filters.filter("FLAC 16-bit, 48 000 Hz").value(0);
        ASSERT_FALSE(flac.isEmpty()) << filters.join('\n').toStdString();
        dialog->selectNameFilter(flac);
        // Choosing a filter from code isn't a choice by the user, so the signal a user's choice
        // would give is sent by hand.
        Q_EMIT dialog->filterSelected(flac);
        dialog->selectFile("beat");
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Click(At(538, 86));
    const std::string out = folder + "/beat.flac";
    ASSERT_TRUE(std::filesystem::exists(out));
    CSoundFileReader reader(out);
    EXPECT_EQ(reader.Format().rate, 48000);
    EXPECT_EQ(reader.Format().container.rfind("FLAC", 0), 0u);
}

// The write fails partway. The user must get a warning that names the file, the partial file must
// be gone, and the project must save to the same bytes as before.
TEST_F(PatternPlayTest, ARenderThatCannotBeWrittenWarnsAndLeavesNoFile)
{
    const std::string out = dir / "full.wav";
    app->Services().SetFileDialog([&](const CFileDialogRequest&) { return std::optional<std::string>(out); });
    const std::vector<std::uint8_t> before = Project().Save();
    CModalScript script;
    std::string shown;
    script.Then([&](QWidget* modal) {
        shown = qobject_cast<QMessageBox*>(modal)->text().toStdString();
        ClickBoxButton(modal, QMessageBox::Ok);
    });
    {
        // The limit holds for this block, so what follows can read and write files as usual.
        CFileSizeLimit fullDisk(100); // a disk that is full after 100 bytes
        Click(At(538, 86));
    }
    EXPECT_EQ(shown.rfind("Problem in writing rendered data file. Check disk space.\n" + out, 0), 0u)
        << shown;
    EXPECT_NE(shown.find(kEditorWarningSuffix), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(Project().Save(), before) << "the project is untouched";
    EXPECT_TRUE(Main().isVisible()) << "the editor goes on";
}

// Rendering the group into the project's own recording, or its file, after
// the dialog's "replace?": a warning, and the recording, the project file,
// the project and what plays are as they were.
TEST_F(PatternPlayTest, ARenderOverTheProjectsRecordingOrFileWarnsAndKeepsEverything)
{
    const std::string take = dir / "take.wav", song = dir / "song.Tamborillo";
    WriteBytes(take, WavBytes(CountingFrames(4 * kBeat)));
    ASSERT_FALSE(ImportSample(Project(), 0, take).refused);
    ASSERT_TRUE(SaveProjectFile(Project(), song));
    // The link has a different name but leads to the recording, so comparing paths as text would
    // let this render through.
    std::filesystem::create_symlink(take, dir / "link.wav");
    Click(At(130, 84)); // play the group
    ASSERT_TRUE(app->Engine().IsPlaying());
    // Playback was started once, before the loop, and no buffer is finished here. It can't run out
    // by itself, so if it has stopped, a render stopped it.
    for (const std::string& target : {take, song, dir / "link.wav"}) {
        SCOPED_TRACE(target);
        const std::vector<std::uint8_t> takeBefore = ReadBytes(take), songBefore = ReadBytes(song);
        const std::vector<std::uint8_t> before = Project().Save();
        app->Services().SetFileDialog(
            [&](const CFileDialogRequest&) { return std::optional<std::string>(target); });
        CModalScript script;
        std::string shown;
        script.Then([&](QWidget* modal) {
            shown = qobject_cast<QMessageBox*>(modal)->text().toStdString();
            ClickBoxButton(modal, QMessageBox::Ok);
        });
        Click(At(155, 84)); // render the group
        EXPECT_EQ(shown.rfind(target +
                                  " is the project file or one of the recordings it is made from; choose "
                                  "another file for the render.",
                              0),
                  0u)
            << shown;
        EXPECT_NE(shown.find(kEditorWarningSuffix), std::string::npos);
        EXPECT_EQ(ReadBytes(take), takeBefore) << "the recording is untouched";
        EXPECT_EQ(ReadBytes(song), songBefore) << "the project file is untouched";
        // The link must still be a link: a render that replaced it with a new file would leave the
        // recording whole and pass the check of its bytes.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.wav"));
        EXPECT_EQ(Project().Save(), before) << "the project is untouched";
        EXPECT_TRUE(app->Engine().IsPlaying()) << "the refused render stopped nothing";
        EXPECT_TRUE(Main().isVisible()) << "the editor goes on";
    }
}

// Space starts and stops the pattern alone, and with Shift its whole group. Page Up and Page Down
// change the current pattern, stop at the first one and do nothing during a drag.
TEST_F(PatternPlayTest, TheKeysPlayOrStopThePatternOrItsGroupAndPage)
{
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), k, modifiers);
    };
    // Index 1 is the other pattern of group 5. Whether the engine streams from it tells a group
    // from a single pattern.
    const CPattern* otherOfTheGroup = Project().patterns.patterns[1].get();
    key(Qt::Key_Space);
    EXPECT_TRUE(app->Engine().IsPlaying());
    EXPECT_FALSE(app->Engine().IsStreamSource(otherOfTheGroup)) << "the pattern alone";
    key(Qt::Key_Space);
    EXPECT_FALSE(app->Engine().IsPlaying());
    // Hands over what the device still has to report about the stopped playback before the next
    // one is started.
    device.DeliverNotices();
    QCoreApplication::processEvents();
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_TRUE(app->Engine().IsPlaying());
    EXPECT_TRUE(app->Engine().IsStreamSource(otherOfTheGroup)) << "its group";
    key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_FALSE(app->Engine().IsPlaying());

    // The looping pattern has index 2. One key goes to 1, the next to 0, and the third has nowhere
    // to go.
    key(Qt::Key_PageUp);
    EXPECT_EQ(Project().patterns.currentPattern, 1);
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    EXPECT_EQ(Project().patterns.currentPattern, 0);
    key(Qt::Key_PageDown);
    EXPECT_EQ(Project().patterns.currentPattern, 1);
    // Not while a drag is on: the strip shows the pattern the drag began on.
    Press(OnFragment(0));
    key(Qt::Key_PageDown);
    EXPECT_EQ(Project().patterns.currentPattern, 1);
    // Ends the drag over the fragment window, so nothing is dropped into a pattern.
    Release(OnFragment(0));
}

} // namespace
