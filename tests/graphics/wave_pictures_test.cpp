// SPDX-License-Identifier: MIT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/wave_pictures.h"
#include "graphics/wave_pixels.h"
#include "model/project.h"
#include "model/sample.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks the finished waveform pictures of fragments, slots, sample ranges and whole beats, down
// to their marks, faded corners and text. Most expected pixels are built in steps: Expected gives
// the bare waveform, then the tests apply beat marks, fading and ink by their own arithmetic.
// MarkedGlyphs supplies glyphs with so little ink that a pixel reveals which digit was drawn and
// where. The frames are loud throughout, so changes to the waveform stand out.
CPicture Filled(int width, int height, std::uint8_t value)
{
    CPicture p;
    p.FromPixels(width, height, std::vector<std::uint8_t>(std::size_t(RowStride(width) * height), value), 0);
    return p;
}

// Digits without ink except a marker at their top-left pixel, 200 + n once
// inverted; a small font whose glyphs ink only their top row.
CGlyphSet MarkedGlyphs()
{
    CGlyphSet glyphs;
    glyphs.smallFont = Filled(576, 8, 0);
    for (int x = 0; x < 576; ++x)
        glyphs.smallFont.At(x, 0) = 255;
    for (int n = 0; n < 10; ++n) {
        glyphs.digits[std::size_t(n)] = Filled(5, 8, 255);
        // Digits are drawn inverted, so 55 - n shows as 255 - (55 - n) = 200 + n.
        glyphs.digits[std::size_t(n)].At(0, 0) = std::uint8_t(55 - n);
    }
    return glyphs;
}

std::vector<std::int16_t> Loud(std::size_t frames)
{
    // Two values per frame, one for each channel, at the lowest a 16-bit sample can hold.
    return std::vector<std::int16_t>(frames * 2, -32768);
}

// The pixels MakeWavePixels gives, as a picture to compare with.
CPicture Expected(const std::vector<std::int16_t>& frames, int width, int height)
{
    std::vector<std::uint8_t> pixels(std::size_t(RowStride(width) * height));
    MakeWavePixels(frames, pixels, width, height, width);
    CPicture p;
    p.FromPixels(width, height, std::move(pixels), 0);
    return p;
}

TEST(FragmentPicture, NumberedInAFadedCorner)
{
    struct Case {
        std::int32_t id;
        int fadeWidth;
        std::vector<int> digits; // at columns 2, 8, 14
    };
    // The fade is one column wider than the digits at six columns each: 1 * 6 + 1 = 7, 2 * 6 + 1 =
    // 13 and 3 * 6 + 1 = 19.
    const Case cases[] = {{7, 7, {7}}, {42, 13, {4, 2}}, {100, 19, {1, 0, 0}}};
    const CGlyphSet glyphs = MarkedGlyphs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CProject project;
        project.slots.beatLength = 50;
        CFragment fragment;
        fragment.id = c.id;
        fragment.lengthBeats = 2;
        // Two beats of 50 frames. The picture is 64 wide, so a beat takes 32 columns.
        fragment.frames = Loud(100);
        const CPicture& picture = FragmentPicture(fragment, project, glyphs);
        ASSERT_EQ(picture.Width(), 64);
        ASSERT_EQ(picture.Height(), 24);
        EXPECT_EQ(picture.ColourTable()[255].red, 0); // inline: black

        CPicture base = Expected(Loud(100), 64, 24);
        // The marks go in before the fading is worked out, so the mark at column 0 keeps its
        // strength while pixels from column 1 on are quartered.
        for (int beat : {0, 32})
            DrawBeatMark(base, beat);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool faded = x >= 1 && x <= c.fadeWidth && y <= 9;
                int expected = faded ? base.At(x, y) >> 2 : base.At(x, y);
                for (std::size_t k = 0; k < c.digits.size(); ++k)
                    if (x == 2 + 6 * int(k) && y == 1) expected = 200 + c.digits[k];
                ASSERT_EQ(picture.At(x, y), expected) << x << "," << y;
            }
    }
}

TEST(FragmentPicture, KeptUntilTheFragmentGoesInline)
{
    CProject project;
    project.slots.beatLength = 10;
    CFragment fragment;
    fragment.id = 3;
    fragment.lengthBeats = 1;
    fragment.frames = Loud(5); // fewer frames than a beat: only those are read
    const CGlyphSet glyphs = MarkedGlyphs();
    const CPicture* first = &FragmentPicture(fragment, project, glyphs);
    // The same address shows that the picture was kept and not drawn again.
    EXPECT_EQ(&FragmentPicture(fragment, project, glyphs), first);
    // Going inline drops the kept picture, so the reference behind first must not be used after
    // this. The next request draws a new one.
    fragment.MakeInline();
    EXPECT_EQ(fragment.picture, nullptr);
    EXPECT_EQ(FragmentPicture(fragment, project, glyphs).Width(), 32);
}

CSample InMemorySample(const std::string& path, std::vector<std::int16_t> frames)
{
    CSample sample;
    sample.dataPath = path;
    // The count has to be taken before the frames are moved away on the next line. Two values make
    // one frame.
    sample.frameCount = std::int32_t(frames.size() / 2);
    sample.cachedFrames = std::move(frames);
    sample.colour = std::int32_t(MakeColour(0, 112, 156));
    return sample;
}

TEST(SlotPicture, FileNameInAFadedCorner)
{
    struct Case {
        std::string path;
        int characters; // drawn
        int fadeRight;  // last faded column
    };
    // Only the part after the last slash or backslash is drawn. The fade ends with the text, 5 * 6
    // = 30 for a.wav, except for the long name: its 39 characters end at column 234 but the fade
    // goes on to 236.
    const Case cases[] = {
        {"a.wav", 5, 30},
        {"C:\\breaks\\amen.wav", 8, 48},
        {"/home/dj/breaks/funky drummer.wav", 17, 102},
        {"/x/" + std::string(45, 'n'), 39, 236},
    };
    const CGlyphSet glyphs = MarkedGlyphs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CSample sample = InMemorySample(c.path, Loud(2000));
        const auto picture = SlotPicture(sample, glyphs, 238, 22);
        const CPicture base = Expected(sample.cachedFrames, 238, 22);
        for (int x = 0; x < 240; ++x) {
            const bool faded = x >= 1 && x <= c.fadeRight;
            const bool inked = x >= 1 && x <= 6 * c.characters;
            // Text starts at row 1, and the test font inks only its top row. Row 1 therefore shows
            // ink, row 8 shows fading alone, and row 9 is the first below the corner.
            EXPECT_EQ(picture->At(x, 1), inked ? 255 : faded ? base.At(x, 1) >> 2 : base.At(x, 1)) << x;
            EXPECT_EQ(picture->At(x, 8), faded ? base.At(x, 8) >> 2 : base.At(x, 8)) << x;
            EXPECT_EQ(picture->At(x, 9), base.At(x, 9)) << x;
        }
    }
}

TEST(RangePicture, OnlyFramesInsideTheSample)
{
    CSample sample = InMemorySample("s.wav", Loud(100));
    // Starting before the sample, as a zoom of a short sample may ask.
    const auto picture = RangePicture(sample, -50, 200, 20, 10);
    EXPECT_EQ(picture->Width(), 20);
    EXPECT_EQ(picture->At(0, 5), 255);
}

// Gives a test its own directory and a file of frames in it, so that pictures are made from a
// sample with no frames cached in memory.
class BeatPictureTest : public testing::Test {
protected:
    void SetUp() override { path = dir.File("beats.raw"); }

    // Writes the file first and then describes it: 40 frames to a beat, with the frame data at
    // byte 46. Each call overwrites the file, so a sample should be used before the next one is
    // made.
    CSample SampleOfBeats(int beats)
    {
        WriteBytes(path.string(), WavBytes(Loud(std::size_t(beats) * 40)));
        CSample sample;
        sample.dataPath = path.string();
        sample.dataOffset = 46;
        sample.frameCount = beats * 40;
        sample.colour = std::int32_t(MakeColour(156, 44, 0));
        sample.SetGrid(40, 0);
        return sample;
    }

    CTempDir dir;
    std::filesystem::path path;
};

TEST_F(BeatPictureTest, WholeBeatsWithMarksAndABlankRest)
{
    struct Case {
        int beats, firstBeat, shown;
    };
    // A width of 481 holds 15 beats of 32 columns and one column more. Of 20 beats, starting at 4
    // still leaves 16 and shows 15, while starting at 10 leaves just 10.
    const Case cases[] = {{3, 0, 3}, {20, 0, 15}, {20, 4, 15}, {20, 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beats << " beats from " << c.firstBeat);
        const CSample sample = SampleOfBeats(c.beats);
        const auto picture = BeatPicture(sample, c.firstBeat, 481, 49);
        ASSERT_EQ(picture->Width(), 481);
        // Runs to the stride of 484, so the padding must be blank as well.
        for (int x = 0; x < 484; ++x) {
            const int beat = x / 32;
            // An even and an odd row near the top, where the dotted mark differs, and the middle
            // row of 49.
            for (int y : {2, 3, 24}) {
                int expected = 0;
                // A beat's first column is dotted, with ink on odd rows only; its other columns
                // are solid. Column 480 would begin beat 15, which is not shown, so it stays
                // blank.
                if (beat < c.shown && x % 32 == 0)
                    expected = y % 2 == 1 ? 255 : 0;
                else if (beat < c.shown && x < 481)
                    expected = 255;
                ASSERT_EQ(picture->At(x, y), expected) << x << "," << y;
            }
        }
    }
}

} // namespace
