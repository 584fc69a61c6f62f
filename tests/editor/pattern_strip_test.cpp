// SPDX-License-Identifier: MIT
// How the strip and the pattern window are drawn: separators and bar lines,
// fragments cut by the view, track marks and boxes, the arrows' two looks and
// the group digit. Pixels, because the drawing is the point.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/pattern_strip.h"
#include "editor/pattern_wnd.h"
#include "graphics/wave_pictures.h"
#include "model/project.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Frames per beat. A frame is two samples, so a fragment of 3 beats holds 3 * 40 * 2 = 240
// samples.
constexpr int kBeat = 40;

// Turns a pixel of a palette picture into the canvas's form, 0xffRRGGBB: an entry with red 1,
// green 2 and blue 3 gives 0xff010203.
std::uint32_t Through(const CPicture& picture, int x, int y)
{
    const CRgbQuad e = picture.ColourTable()[picture.At(x, y)];
    return 0xff000000u | std::uint32_t(e.red) << 16 | std::uint32_t(e.green) << 8 | e.blue;
}

// Whether the canvas shows columns from .. to - 1 and rows top .. bottom - 1
// of the picture with the picture's top-left corner at (x, y).
bool Shows(const CCanvas& canvas, const CPicture& picture, int x, int y, int from = 0, int to = -1,
           int top = 0, int bottom = -1)
{
    // A negative end stands for the picture's full width or height. The start columns and rows
    // belong to the picture, not the canvas, so x may be negative as long as x + from is not.
    if (to < 0) to = picture.Width();
    if (bottom < 0) bottom = picture.Height();
    for (int py = top; py < bottom; ++py)
        for (int px = from; px < to; ++px)
            if (canvas.At(x + px, y + py) != Through(picture, px, py)) return false;
    return true;
}

// The strip drawn alone into a canvas of its own size, at (0, 0).
class StripDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        glyphs.Load();
        pictures.Load();
        project.slots.beatLength = kBeat;
        // The ids are handed out from 1, so the fragment of 3 beats is number 1 and that of 1 beat
        // number 2. The tests below use these numbers directly.
        for (int beats : {3, 1}) {
            auto f = std::make_unique<CFragment>();
            f->id = project.NewFragmentId();
            f->lengthBeats = beats;
            f->frames.resize(std::size_t(beats) * kBeat * 2);
            // The samples run from -10000 to 9999 and jump by 997 from one to the next, wrapping
            // round: sample 20 is 9940, sample 21 is -9063.
            for (std::size_t i = 0; i < f->frames.size(); ++i)
                f->frames[i] = std::int16_t((i * 997) % 20000 - 10000); // some ink in every column
            project.fragments.Append(std::move(f));
        }
        canvas.Resize(kStripWidth, kStripHeight);
    }

    void Draw(std::int32_t firstBeat, std::int32_t barLength = 4)
    {
        DrawStrip(P(), canvas, firstBeat, 0, 0, kStripWidth, kStripHeight, barLength, pictures, glyphs);
    }
    CPattern& P() { return project.patterns.Current(); }
    // The id must belong to a fragment of the project, since the result of the search is used
    // without a check.
    const CPicture& PictureOf(std::int32_t id)
    {
        return FragmentPicture(*project.fragments.FindById(id), project, glyphs);
    }
    // Both ranges leave out their end: White(2, 32, ...) looks at columns 2 to 31.
    bool White(int from, int to, int top, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = from; x < to; ++x)
                if (canvas.At(x, y) != kCanvasWhite) return false;
        return true;
    }

    CGlyphSet glyphs;
    CStripPictures pictures;
    CProject project;
    CCanvas canvas;
};

TEST_F(StripDrawingTest, BarLinesAreDoubleOnTheBarsBeatsAndSeparatorsSingleOnTheOthers)
{
    struct Case {
        std::int32_t firstBeat, barLength;
        std::vector<int> bars; // columns of the double lines
    };
    // A beat is 32 columns wide, so a bar line stands at 32 * (beat - firstBeat). From beat 1 with
    // bars of 4, the bars at beats 4, 8 and 12 give columns 96, 224 and 352.
    const Case cases[] = {
        {0, 4, {0, 128, 256, 384}},
        {1, 4, {96, 224, 352}},
        {0, 3, {0, 96, 192, 288, 384}},
        {2, 5, {96, 256, 416}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstBeat) + " by " + std::to_string(c.barLength));
        Draw(c.firstBeat, c.barLength);
        for (int x = 0; x < kStripWidth; ++x) {
            // x - x % 32 is the left column of the beat that holds x. For x = 97 that is 96; if a
            // bar begins there, 97 is the second column of its double line.
            const bool bar = std::find(c.bars.begin(), c.bars.end(), x - x % 32) != c.bars.end();
            const bool line = x % 32 == 0 || (bar && x % 32 == 1);
            if (line) {
                EXPECT_TRUE(Shows(canvas, pictures.beatSpacer, x, 0)) << "a dotted line in column " << x;
            } else {
                EXPECT_TRUE(White(x, x + 1, 0, kStripHeight)) << "column " << x << " is white";
            }
        }
    }
}

TEST_F(StripDrawingTest, FragmentsAreCutByTheViewOnBothSides)
{
    // Fragment 1 (3 beats) at beat 4, fragment 2 (1 beat) at beat 14 and 15.
    P().PlaceFragment(4, 1);
    P().PlaceFragment(14, 2);
    P().PlaceFragment(15, 2);

    // The fragment begins one beat before the view, at column (4 - 5) * 32 = -32. Its picture is
    // therefore compared from column 32 on, which falls on canvas column 0.
    Draw(5);
    EXPECT_TRUE(Shows(canvas, PictureOf(1), -32, 21, 32, 96))
        << "its second and third beats in columns 0..63";
    // Column 64 is left out because the separator of beat 7 stands there.
    EXPECT_TRUE(White(65, 96, 21, 45)) << "nothing after it";

    Draw(0);
    // Beat 4 begins a bar at column 128, and the double line covers the first two columns of the
    // picture, hence the start at 2. Beat 14 begins no bar, so the next picture is compared whole.
    EXPECT_TRUE(Shows(canvas, PictureOf(1), 128, 21, 2)) << "all of it, but for the bar line over it";
    EXPECT_TRUE(Shows(canvas, PictureOf(2), 448, 21)) << "the fifteenth beat shows";
    // The one just past the view would begin at column 480, outside the strip.

    Draw(13);
    EXPECT_TRUE(Shows(canvas, PictureOf(2), 32, 21));
    EXPECT_TRUE(Shows(canvas, PictureOf(2), 64, 21));
    EXPECT_TRUE(White(98, 128, 21, 45)) << "beat 16, after its bar line";
}

TEST_F(StripDrawingTest, AFragmentBegunOnTheFifteenthBeatShowsItsFirstBeatAndNothingPastTheStrip)
{
    auto two = std::make_unique<CFragment>();
    two->id = project.NewFragmentId(); // 3
    two->lengthBeats = 2;
    // Borrows the samples of the first fragment and cuts them to two beats, 160 samples.
    two->frames = project.fragments.At(0)->frames;
    two->frames.resize(std::size_t(2) * kBeat * 2);
    project.fragments.Append(std::move(two));
    // As the pattern window draws it: at (65, 26) of a larger canvas, whose
    // other pixels hold a colour the strip never uses.
    constexpr std::uint32_t kOutside = 0xff123456u;
    const CRect strip{65, 26, 65 + kStripWidth, 26 + kStripHeight};
    struct Case {
        std::int32_t firstBeat, id, start;
        int shownFrom; // the first column of the picture not under a bar line; past 32: none shows
    };
    // The first four cases start 14 beats after the first shown, on the last beat of the strip; 16
    // begins a bar, so two columns of its picture lie under the line. The last two start 15 beats
    // after it, one beat too far to the right.
    const Case cases[] = {
        {0, 1, 14, 0}, {0, 3, 14, 0}, {2, 1, 16, 2}, {3, 3, 17, 0}, {0, 1, 15, 32}, {0, 3, 15, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fragment " + std::to_string(c.id) + " on beat " + std::to_string(c.start) +
                     " from beat " + std::to_string(c.firstBeat));
        // Draws the same view with or without the fragment and returns a copy of the canvas. The
        // 20 beats are there in both drawings, so that a difference can come only from the
        // fragment; the latest start, 17, plus 3 beats just fits.
        const auto drawn = [&](bool withFragment) {
            project.patterns.Clear();
            P().Grow(20);
            if (withFragment) P().PlaceFragment(c.start, c.id);
            canvas.Resize(608, 97);
            canvas.Fill(CRect{0, 0, 608, 97}, kOutside);
            DrawStrip(P(), canvas, c.firstBeat, 65, 26, kStripWidth, kStripHeight, 4, pictures, glyphs);
            return canvas;
        };
        // The copy is kept as the reference; the second call leaves its drawing in the fixture's
        // canvas, which the checks below read.
        const CCanvas empty = drawn(false);
        drawn(true);
        if (c.shownFrom < 32) {
            // The last beat begins at 65 + 14 * 32 = 513 and ends with the strip at 545, so only
            // the first 32 columns of the picture can show.
            EXPECT_TRUE(Shows(canvas, PictureOf(c.id), 65 + 448, 26 + 21, c.shownFrom, 32))
                << "its first beat in the last beat of the strip";
        }
        int outside = 0, changed = 0;
        for (int y = 0; y < 97; ++y)
            for (int x = 0; x < 608; ++x) {
                const bool inStrip = x >= strip.left && x < strip.right && y >= strip.top && y < strip.bottom;
                if (!inStrip && canvas.At(x, y) != kOutside) ++outside;
                // The one area where a fragment may change pixels: the last beat's columns in the
                // fragment row, 24 rows high.
                const bool lastBeat = x >= 65 + 448 && x < strip.right && y >= 26 + 21 && y < 26 + 45;
                if (!lastBeat && canvas.At(x, y) != empty.At(x, y)) ++changed;
            }
        EXPECT_EQ(outside, 0) << "pixels drawn outside the strip";
        EXPECT_EQ(changed, 0) << "pixels of the strip changed elsewhere than the last beat's fragment row";
        // The count of changed pixels skips the last beat's fragment row, so for a fragment that
        // must not show, that beat is checked here by itself: one separator column, then white.
        if (c.shownFrom >= 32) {
            EXPECT_TRUE(Shows(canvas, pictures.beatSpacer, 65 + 448, 26)) << "the beat's own separator";
            bool white = true;
            for (int y = 26; y < 26 + kStripHeight; ++y)
                for (int x = 65 + 449; x < strip.right; ++x)
                    white = white && canvas.At(x, y) == kCanvasWhite;
            EXPECT_TRUE(white) << "one begun just past the strip does not show";
        }
    }
}

TEST_F(StripDrawingTest, BeatsPastTheEndShowOnlyTheirLinesAndAMissingFragmentNothing)
{
    // The flag on beat 1 makes the pattern two beats long, so beats 2 to 14 lie past its end.
    P().SetFlag(1, 2);
    P().PlaceFragment(0, 2);
    P().beats[0] = 9; // no fragment has this id (only a damaged file could say so)
    Draw(0);
    EXPECT_TRUE(White(2, 32, 0, kStripHeight)) << "the missing fragment's beat";
    EXPECT_TRUE(Shows(canvas, pictures.flags[2], 32, 9));
    // Skips the columns of the lines: two where a bar begins (beats 4, 8 and 12), one elsewhere.
    for (int b = 2; b < 15; ++b)
        EXPECT_TRUE(White(32 * b + (b % 4 == 0 ? 2 : 1), 32 * b + 32, 0, kStripHeight)) << "beat " << b;
}

TEST_F(StripDrawingTest, TheBoxShowsTheCountOfTheShownTrackAndTheMarksTheirTracks)
{
    P().SetLoop(2, 3, 5);
    P().SetLoop(2, 1, 7); // track 1 is shown
    P().SetFlag(2, 0);
    P().SetFlag(3, 3);
    Draw(0);
    // The left column of beat 2, which is 2 * 32. The marks of a track stand at row 17 - 4 *
    // track: 5 for track 3, 13 for track 1, 17 for track 0.
    const int c = 64;
    EXPECT_TRUE(Shows(canvas, pictures.loops[3], c + 26, 5)) << "Loop4, top row of marks";
    EXPECT_TRUE(Shows(canvas, pictures.loops[1], c + 26, 13)) << "Loop2";
    EXPECT_TRUE(Shows(canvas, pictures.flags[0], c, 17)) << "Flag1, bottom row";
    EXPECT_TRUE(Shows(canvas, pictures.flags[3], c + 32, 5)) << "Flag4";
    EXPECT_TRUE(Shows(canvas, glyphs.digits[7], c + 10, 10)) << "the count of track 1";
    // The digit lies over the box from the box's column 4 and row 4 on, so only the parts it
    // leaves free can be compared: the four columns to its left and the rows from 12 down.
    EXPECT_TRUE(Shows(canvas, pictures.boxes[1], c + 6, 6, 0, 4)) << "Box2 left of the digit";
    EXPECT_TRUE(Shows(canvas, pictures.boxes[1], c + 6, 6, 0, 13, 12)) << "and below it";
}

TEST_F(StripDrawingTest, TheHeardBeatIsMarkedUnderItsColumnOnlyInTheView)
{
    // A marked column has no white pixel in rows 46 to 48 and a white row 45 above them. The first
    // two columns are left out because a bar line may stand there.
    const auto marked = [&](int column) {
        for (int y = 46; y < 49; ++y)
            for (int x = 32 * column + 2; x < 32 * column + 32; ++x)
                if (canvas.At(x, y) == kCanvasWhite) return false;
        return White(32 * column + 2, 32 * column + 32, 45, 46);
    };
    // With the view starting at beat 3, beats 3, 5 and 17 fall in columns 0, 2 and 14. Beats 2 and
    // 18 lie just outside on either side and -1 far to the left, so with these no column may be
    // marked.
    for (std::int32_t heard : {2, 3, 5, 17, 18, -1}) {
        SCOPED_TRACE(heard);
        // Drawing the strip again wipes the mark of the beat before.
        Draw(3);
        DrawHeardBeat(canvas, heard, 3, 0, 0, kStripWidth);
        for (int column = 0; column < 15; ++column) {
            if (column == heard - 3) {
                EXPECT_TRUE(marked(column));
            } else {
                EXPECT_TRUE(White(32 * column + 2, 32 * column + 32, 45, 49)) << "column " << column;
            }
        }
    }
}

// The window around the strip.
class PatternDrawingTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        StartApp();
        // The pattern window covers rows 212 to 308 of the main window. With bands cut to the same
        // rows, a pixel of the window and of a band have the same coordinates.
        mainBand.LoadBand("MainScreen", 212, 97);
        altBand.LoadBand("AltScreen", 212, 97);
    }
    CPatternWnd& Wnd() { return *Main().patternWnd; }
    CPatternList& Patterns() { return app->Project().patterns; }

    // "filled" (the alternate band), "outline" (the main band) or "other".
    std::string Look(const CRect& arrow)
    {
        const auto showsBand = [&](const CPicture& band) {
            for (int y = arrow.top; y < arrow.bottom; ++y)
                for (int x = arrow.left; x < arrow.right; ++x)
                    if (Wnd().Canvas().At(x, y) != Through(band, x, y)) return false;
            return true;
        };
        // The alternate band is tried first, so "outline" also proves that the two bands differ
        // within the arrow.
        return showsBand(altBand) ? "filled" : showsBand(mainBand) ? "outline" : "other";
    }
    std::vector<std::string> Looks()
    {
        // Left, right, up, down: the order of every expected list below.
        return {Look(CPatternWnd::kLeftArrow), Look(CPatternWnd::kRightArrow), Look(CPatternWnd::kUpArrow),
                Look(CPatternWnd::kDownArrow)};
    }

    CPicture mainBand, altBand;
};

TEST_F(PatternDrawingTest, AnArrowIsFilledWhenItWouldAct)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(Looks(), (L{"outline", "outline", "outline", "outline"})) << "one empty pattern";
    // The flag makes the pattern two beats long. The view can then start at beat 0, 1 or 2, the
    // last being the beat past the end, which is why two scrolls use up the right arrow.
    Patterns().Current().SetFlag(1, 0);
    // The pattern was changed directly in the model, so the window has to be told to draw; after
    // the scrolls below no such call is needed.
    Wnd().Redraw();
    EXPECT_EQ(Looks(), (L{"outline", "filled", "outline", "outline"}));
    Wnd().ScrollRight();
    EXPECT_EQ(Looks(), (L{"filled", "filled", "outline", "outline"}));
    Wnd().ScrollRight();
    EXPECT_EQ(Looks(), (L{"filled", "outline", "outline", "outline"})) << "at the beat past the end";
    // The first pattern stays selected and the new one follows it, so only the down arrow fills;
    // selecting the next turns the two round. The view stays scrolled, and the left arrow filled,
    // throughout.
    Patterns().InsertNew();
    Wnd().Redraw();
    EXPECT_EQ(Looks(), (L{"filled", "outline", "outline", "filled"}));
    Patterns().SelectNext();
    Wnd().Redraw();
    EXPECT_EQ(Looks(), (L{"filled", "outline", "filled", "outline"}));
}

TEST_F(PatternDrawingTest, TheGroupNumberIsADigitInTheGroupBox)
{
    for (int group : {1, 7, 9}) {
        SCOPED_TRACE(group);
        // The group number is also the index of its digit picture, so 7 must show digits[7].
        Patterns().Current().groupNumber = group;
        Wnd().Redraw();
        EXPECT_TRUE(Shows(Wnd().Canvas(), app->Glyphs().digits[std::size_t(group)], 110, 80));
    }
}

} // namespace
