// SPDX-License-Identifier: MIT
// The pixels of the cutting window's composed 1x frame: both looks of its
// bands, the full-colour and pale waveform, the marks and the sign, the beat
// view with its inverted selection, and the arrows.
#include <string>

#include "app/texts.h"
#include "graphics/glyphs.h"
#include "model/tempo.h"
#include "tests/editor/cutting_fixture.h"

namespace {

constexpr int kFrames = 48100;           // 100 frames to a column of the whole view
constexpr int kTop = 28, kRow = 28 + 10; // a row of full ink in every column of a loud sample

class CuttingDrawingTest : public SlotsTest {
protected:
    void SetUp() override
    {
        SlotsTest::SetUp();
        mainBand.LoadBand("MainScreen", 129, 83);
        altBand.LoadBand("AltScreen", 129, 83);
    }

    const CPicture& Frame() { return Cutting().Frame(); }
    QRgb Full() const { return Rgb(kSlotColours[0]); }
    QRgb Pale() const { return Rgb(cutting::LightColour(kSlotColours[0])); }
    static QRgb White() { return qRgb(255, 255, 255); }
    static QRgb Black() { return qRgb(0, 0, 0); }

    // Every column from x0 to x1 - 1 of a row shows the colour.
    void ExpectRow(int x0, int x1, int y, QRgb colour, const char* what)
    {
        for (int x = x0; x < x1; ++x)
            if (ColourAt(Frame(), x, y) != colour) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " differs";
                return;
            }
    }
    // Every pixel of the rectangle shows the band's own pixel, in the band's colour.
    bool ShowsBand(const CPicture& band, const CRect& r)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (Frame().At(x, y) != band.At(x, y) || ColourAt(Frame(), x, y) != ColourAt(band, x, y))
                    return false;
        return true;
    }
    void MoveMark(int fromColumn, int toColumn, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Drag(Wave(fromColumn, 20), Wave(toColumn, 20), modifiers);
    }

    CPicture mainBand, altBand;
};

TEST_F(CuttingDrawingTest, WithNoSlotTheWholeWindowIsTheMainBand)
{
    EXPECT_TRUE(ShowsBand(mainBand, {0, 0, 608, 83}));
    Click(Wave(100, 10));
    Click(Cut(588, 34));
    EXPECT_TRUE(ShowsBand(mainBand, {0, 0, 608, 83}));
}

TEST_F(CuttingDrawingTest, TheStretchBetweenTheMarksIsInFullColourAndTheRestPale)
{
    Load(0, LoudWav("loud.wav", kFrames));
    MoveMark(0, 100);   // x 165
    MoveMark(480, 300); // x 365
    ExpectRow(65, 165, kRow, Pale(), "left of the start mark");
    ExpectRow(166, 365, kRow, Full(), "the stretch");
    ExpectRow(366, 546, kRow, Pale(), "right of the end mark");
    for (const int x : {165, 365})
        for (int y = kTop; y < kTop + 49; ++y)
            EXPECT_EQ(ColourAt(Frame(), x, y), Black()) << x << "," << y;
    EXPECT_NE(ColourAt(Frame(), 165, kTop - 1), Black()) << "the line stays in the area";
    EXPECT_NE(ColourAt(Frame(), 165, kTop + 49), Black());
    // The marking look: the buttons and both arrows of the main band.
    EXPECT_TRUE(ShowsBand(mainBand, {572, 27, 604, 79}));
    EXPECT_TRUE(ShowsBand(mainBand, cutting::kLeftArrow));
    EXPECT_TRUE(ShowsBand(mainBand, cutting::kRightArrow));
}

TEST_F(CuttingDrawingTest, TheSignRunsFromTheMarksToTheDigit)
{
    Load(0, LoudWav("loud.wav", kFrames));
    MoveMark(0, 100);
    MoveMark(480, 300);
    Click(Wave(200, 45)); // two beats
    const int xm = (165 + 365) / 2;
    ExpectRow(165, xm - 4, 73, Black(), "the left piece");
    ExpectRow(xm + 4, 365, 73, Black(), "the right piece");
    EXPECT_EQ(ColourAt(Frame(), xm - 4, 73), Full()) << "between the piece and the digit";
    EXPECT_EQ(ColourAt(Frame(), 366, 73), Pale());
    // The digit, dark on white, with its top-left corner at (xm - 3, 69).
    const CPicture& digit = app->Glyphs().digits[2];
    int checked = 0;
    for (int y = 0; y < digit.Height(); ++y)
        for (int x = 0; x < digit.Width(); ++x) {
            const std::uint8_t grey = digit.ColourTable()[digit.At(x, y)].red;
            if (grey != 0 && grey != 255) continue; // the edges are shades between
            EXPECT_EQ(ColourAt(Frame(), xm - 3 + x, 69 + y), qRgb(grey, grey, grey)) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 0);

    // Marks fewer than ten columns apart: no piece runs backwards.
    MoveMark(100, 296);
    const int close = (361 + 365) / 2;
    EXPECT_EQ(ColourAt(Frame(), close - 4, 73), Pale()) << "left of the start mark";
    EXPECT_EQ(ColourAt(Frame(), close + 3, 73), Pale()) << "right of the end mark";
}

TEST_F(CuttingDrawingTest, InTheMagnifiedViewAMarkOutsideItIsNotSeen)
{
    Load(0, LoudWav("loud.wav", kFrames));
    MoveMark(0, 100);    // 10 000
    MoveMark(480, 300);  // 30 000
    Click(Cut(588, 34)); // around the start mark: frames 5 190 on, the mark in column 240
    ExpectRow(65, 305, kRow, Pale(), "left of the start mark");
    EXPECT_EQ(ColourAt(Frame(), 305, kRow), Black());
    ExpectRow(306, 546, kRow, Full(), "up to the end mark, outside on the right");
    for (int x = 65; x < 546; ++x) {
        if (x == 305) continue; // the start mark
        EXPECT_NE(ColourAt(Frame(), x, 73), Black()) << "no sign in the magnified view, column " << x;
    }

    Click(Cut(588, 53)); // around the end mark: the start mark is outside on the left
    ExpectRow(65, 305, kRow, Full(), "from the start mark, outside on the left");
    EXPECT_EQ(ColourAt(Frame(), 305, kRow), Black());
    ExpectRow(306, 546, kRow, Pale(), "right of the end mark");
}

TEST_F(CuttingDrawingTest, AMarkJustLeftOfTheMagnifiedViewIsNotDrawnInItsFirstColumn)
{
    Load(0, LoudWav("loud.wav", kFrames));
    Slots().beatLength = 4820;
    MoveMark(0, 200, Qt::ControlModifier); // start 20 000, end 24 820
    ASSERT_EQ(Cutting().EndMark(), 24820);
    Click(Cut(588, 53)); // frames 20 010 on: the start mark lies 10 frames left of the view
    ASSERT_EQ(Cutting().ZoomFirstFrame(), 20010);
    ExpectRow(65, 305, kRow, Full(), "the stretch from the left edge");
    EXPECT_NE(ColourAt(Frame(), 65, kRow), Black());
}

TEST_F(CuttingDrawingTest, MarksOnBothSidesOfTheMagnifiedViewShowItAllInFullColour)
{
    Load(0, LoudWav("loud.wav", kFrames));
    MoveMark(0, 100);
    Click(Cut(588, 53)); // the end mark on the last frame: just right of the view
    ExpectRow(65, 546, kRow, Full(), "the whole view");
    for (int x = 65; x < 546; ++x)
        EXPECT_NE(ColourAt(Frame(), x, kRow + 5), Black()) << "no mark in column " << x;
}

TEST_F(CuttingDrawingTest, ASampleShorterThanTheMagnifiedViewLeavesTheRestWhite)
{
    Load(0, LoudWav("short.wav", 5000)); // 250 columns of 20 frames
    Click(Cut(588, 34));
    ExpectRow(66, 65 + 249, kRow, Full(), "the sample");
    ExpectRow(65 + 251, 546, kRow, White(), "beyond its last frame");
}

TEST_F(CuttingDrawingTest, AMagnifiedViewThatCannotBeMadeShowsThePaleWholeAndWarnsOnce)
{
    Load(0, LoudWav("loud.wav", kFrames));
    MoveMark(0, 100);
    Cutting().zoomPictureMaker = [](CSample&, std::int32_t) -> std::unique_ptr<CPicture> {
        throw std::bad_alloc();
    };
    CModalScript script;
    script.Then(Answer(QMessageBox::Ok));
    Click(Cut(588, 34));
    // Drawn before the box opens, and again with every repaint: no box from there.
    ExpectRow(65, 546, kRow, Pale(), "the whole sample, pale, without marks");
    Cutting().Redraw();
    Cutting().repaint();
    QTRY_COMPARE(script.Handled(), 1);
    EXPECT_EQ(boxTexts.at(0).rfind(kImportOutOfMemoryText, 0), 0u);
    QTest::qWait(20);
    EXPECT_EQ(script.Handled(), 1);
}

TEST_F(CuttingDrawingTest, TheBeatViewShowsItsBeatsAndTheSelectionInverted)
{
    // 20 beats of 400 frames.
    LoadWithGrid(0, LoudWav("beats.wav", 8000), 0, 4000, 10);
    const int odd = kTop + 11, even = kTop + 10;
    EXPECT_EQ(ColourAt(Frame(), 65, odd), Full()) << "the dotted beat line";
    EXPECT_EQ(ColourAt(Frame(), 65, even), White());
    EXPECT_EQ(ColourAt(Frame(), 65 + 32, even), White());
    ExpectRow(65, 65 + 480, odd, Full(), "fifteen beats");
    EXPECT_EQ(ColourAt(Frame(), 545, odd), White()) << "column 480 shows no beat";
    EXPECT_TRUE(ShowsBand(altBand, {572, 27, 604, 79})) << "the beat-mode buttons";

    Drag(Wave(2 * 32 + 5, 20), Wave(5 * 32 + 5, 20)); // beats 2 to 5
    ExpectRow(65 + 64, 65 + 192, odd, White(), "the selection turned over");
    EXPECT_EQ(ColourAt(Frame(), 65 + 64, even), Full()) << "its beat line, turned over";
    EXPECT_EQ(ColourAt(Frame(), 65 + 64, odd), White());
    EXPECT_EQ(ColourAt(Frame(), 65 + 63, even), Full());
    EXPECT_EQ(ColourAt(Frame(), 65 + 192, odd), Full());
    EXPECT_EQ(ColourAt(Frame(), 65 + 193, even), Full());
}

TEST_F(CuttingDrawingTest, TheInversionIsCutToTheView)
{
    LoadWithGrid(0, LoudWav("beats.wav", 8000), 0, 4000, 10);
    const QPoint right = Cut(562, 52);
    const int even = kTop + 10;
    struct Case {
        const char* name;
        int pressVx, releaseVx; // the selection, made at first shown beat 0
        int scroll;             // then steps of the right arrow
        int from, to;           // the inverted columns of the view
    };
    const Case cases[] = {
        {"beginning left of the view", 2 * 32 + 5, 5 * 32 + 5, 4, 0, 64}, // beats 2 to 5
        {"ending right of it", 10 * 32 + 5, 480, 0, 320, 480},            // 10 to 15
        {"reaching past its last column", 10 * 32 + 5, 480, 1, 288, 480}, // 10 to 15
        {"entirely left of it", 5, 37, 4, 0, 0},                          // 0 to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(SlotPoint(0)); // starts over at beat 0 with no selection
        Drag(Wave(c.pressVx, 20), Wave(c.releaseVx, 20));
        for (int i = 0; i < c.scroll; ++i)
            Click(right);
        ASSERT_EQ(Cutting().FirstShownBeat(), c.scroll);
        for (int vx = 1; vx < 480; ++vx) {
            if (vx % 32 == 0) continue; // beat lines
            const bool inverted = vx >= c.from && vx < c.to;
            if (ColourAt(Frame(), 65 + vx, even) != (inverted ? White() : Full())) {
                ADD_FAILURE() << "column " << vx;
                break;
            }
        }
    }
}

TEST_F(CuttingDrawingTest, AnArrowShowsItsActiveLookWhereItCanStep)
{
    ASSERT_FALSE(ShowsBand(altBand, cutting::kLeftArrow)) << "the two looks differ";
    LoadWithGrid(0, LoudWav("beats.wav", 8000), 0, 4000, 10); // 20 beats
    const QPoint right = Cut(562, 52);
    struct Case {
        int firstShown;
        bool leftActive, rightActive;
    };
    const Case cases[] = {{0, false, true}, {1, true, true}, {3, true, true}, {4, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstShown);
        while (Cutting().FirstShownBeat() < c.firstShown)
            Click(right);
        EXPECT_TRUE(ShowsBand(c.leftActive ? altBand : mainBand, cutting::kLeftArrow));
        EXPECT_TRUE(ShowsBand(c.rightActive ? altBand : mainBand, cutting::kRightArrow));
    }

    // Ten beats: neither arrow, and the beats fill columns 0 to 319.
    Slots().RemoveSample(0);
    Slots().beatLength = -1;
    LoadWithGrid(0, LoudWav("ten.wav", 4000), 0, 4000, 10);
    EXPECT_TRUE(ShowsBand(mainBand, cutting::kLeftArrow));
    EXPECT_TRUE(ShowsBand(mainBand, cutting::kRightArrow));
    ExpectRow(65, 65 + 320, kTop + 11, Full(), "ten beats");
    ExpectRow(65 + 320, 546, kTop + 11, White(), "and no more");
}

TEST_F(CuttingDrawingTest, ThePlayLineTurnsItsColumnOver)
{
    Load(0, LoudWav("loud.wav", kFrames));
    MoveMark(0, 100);
    MoveMark(480, 300);
    std::int64_t now = 0;
    Cutting().clock = [&] { return now; };
    Press(Wave(50, 10), Qt::RightButton); // the whole sample, from frame 0
    now = 1000;                           // frame 44 100: column 441, in the pale part
    Cutting().PlayLineTick();
    EXPECT_EQ(ColourAt(Frame(), 65 + 441, kRow), White());
    EXPECT_EQ(ColourAt(Frame(), 65 + 441, kTop + 48), Pale()) << "white turns pale ink";
    EXPECT_EQ(ColourAt(Frame(), 65 + 440, kRow), Pale());
    // On the screen too: the column the line has left shows the wave again.
    const auto shown = [&](int x, int y) { return Cutting().grab().toImage().pixel(x, y) | 0xff000000u; };
    EXPECT_EQ(shown(65 + 441, kRow), White());
    now = 1010;
    Cutting().PlayLineTick();
    ASSERT_EQ(Cutting().PlayColumn(), 65 + 445);
    EXPECT_EQ(shown(65 + 441, kRow), Pale());
    EXPECT_EQ(shown(65 + 445, kRow), White());
    Release(Wave(50, 10), Qt::RightButton);
    EXPECT_EQ(ColourAt(Frame(), 65 + 441, kRow), Pale());
    EXPECT_EQ(shown(65 + 445, kRow), Pale());
}

TEST_F(CuttingDrawingTest, TheMarksReadoutIsDrawnInTheSmallFontAboveTheWaveformWhileMarking)
{
    // The readout's rows as the band leaves them, and as the text covers them.
    const auto inked = [&] {
        std::string cells;
        for (int x = cutting::kReadoutAt.x(); x < cutting::kReadoutWarningRight; ++x) {
            bool ink = false;
            for (int y = cutting::kReadoutAt.y(); y < cutting::kReadoutAt.y() + 8; ++y)
                ink = ink || ColourAt(Frame(), x, y) == Black();
            cells += ink ? '#' : '.';
        }
        return cells;
    };
    EXPECT_EQ(inked().find('#'), std::string::npos) << "nothing without a slot";

    Load(0, LoudWav("loud.wav", kFrames));
    const std::string whole = inked();
    EXPECT_EQ(whole.find('#'), 1u) << "the first character's ink begins in its cell";
    // The text of the marks as they stand, cell for cell: 6 columns a character.
    const std::string text = MarksReadout(0, kFrames - 1, 1, kFrames).text;
    const std::size_t cells = GlyphCodes(text).size();
    EXPECT_EQ(whole.find_last_of('#') / 6, cells - 1) << whole;
    for (std::size_t i = 0; i < cells; ++i)
        EXPECT_EQ(whole.substr(6 * i, 6).find('#') != std::string::npos, GlyphCodes(text)[i] != ' ')
            << "cell " << i << " of " << text;

    MoveMark(480, 300);
    EXPECT_NE(inked(), whole) << "a dragged mark changes it at once";

    app->Show(ApplyGrid(app->Project(), 0, Cutting().StartMark(), Cutting().EndMark(), 1));
    ASSERT_TRUE(Cutting().BeatMode());
    EXPECT_EQ(inked().find('#'), std::string::npos) << "not in beat mode";
}

} // namespace
