// SPDX-License-Identifier: MIT
// The committed pictures and palette as the program finds them.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/glyphs.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/resources.h"
#include "graphics/rle_encoder.h"
#include "platform/byte_reader.h"
#include "platform/refusal.h"

namespace {

// Compares the resources the program finds by name with what they are expected to hold: size,
// colour count, coding, chosen pixels and palette entries. StoredPictures lists the expected
// pictures; the first two tests walk that list, reading the raw header with ReadFields and the
// pixels through CPicture. Later tests load pictures by name and judge pixels by the colour they
// reach in the picture's own table, using Colour and Is. The last test sets the stored palette
// against the one computed by rule.
struct Stored {
    std::string name;
    int width;
    int height;
    int colours;
    // 99 marks a run-length coded picture; 0 stands for whatever other value the header holds.
    std::int32_t compression;
};

// Gives 27 entries: five single pictures, ten digits numbered from 0, and a flag, a loop and a box
// for each number from 1 to 4.
std::vector<Stored> StoredPictures()
{
    std::vector<Stored> all = {
        {"MainScreen", 608, 410, 105, 99}, {"AltScreen", 608, 410, 105, 99},   {"SmallFont", 576, 8, 256, 0},
        {"BeatSpacer", 1, 49, 256, 0},     {"TitleScreen", 600, 400, 256, 99},
    };
    for (int n = 0; n < 10; ++n)
        all.push_back({"Digit" + std::to_string(n), 5, 8, 256, 0});
    for (int t = 1; t <= 4; ++t) {
        all.push_back({"Flag" + std::to_string(t), 4, 8, 105, 0});
        all.push_back({"Loop" + std::to_string(t), 6, 8, 105, 0});
        all.push_back({"Box" + std::to_string(t), 13, 16, 105, 0});
    }
    return all;
}

struct Fields {
    std::uint32_t offBits;
    std::int32_t width, height;
    std::int32_t compression;
    std::uint32_t clrUsed;
};

// Offsets count from the start of the BMP file, where a 14-byte file header precedes the info
// header: the width is at 14 + 4 = 18, the coding at 14 + 16 = 30 and the colour count at 14 + 32
// = 46.
Fields ReadFields(std::span<const std::uint8_t> file)
{
    CByteReader in(file);
    Fields f{};
    in.Seek(10);
    f.offBits = in.ReadUInt32();
    in.Seek(18);
    f.width = in.ReadInt32();
    f.height = in.ReadInt32();
    in.Seek(30);
    f.compression = in.ReadInt32();
    in.Seek(46);
    f.clrUsed = in.ReadUInt32();
    return f;
}

TEST(Artwork, EveryPictureHasItsSizeColoursAndCoding)
{
    for (const auto& s : StoredPictures()) {
        SCOPED_TRACE(s.name);
        const auto file = FindResource(s.name);
        // A failed assertion ends the whole test, so no header is read from an empty span.
        ASSERT_FALSE(file.empty());
        const Fields f = ReadFields(file);
        EXPECT_EQ(f.width, s.width);
        EXPECT_EQ(f.height, s.height);
        EXPECT_EQ(f.compression == 99 ? 99 : 0, s.compression);
        // In an 8-bit BMP a colour count of 0 means the full table of 256.
        EXPECT_EQ(f.clrUsed == 0 ? 256 : int(f.clrUsed), s.colours);

        CPicture picture;
        picture.LoadWhole(file);
        // A pixel must index a stored colour: with 105 colours the highest value allowed is 104.
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                ASSERT_LT(picture.At(x, y), s.colours) << x << "," << y;
    }
}

TEST(Artwork, CompressedPicturesAreCodedExactlyByTheRule)
{
    for (const auto& s : StoredPictures()) {
        if (s.compression != 99) continue;
        SCOPED_TRACE(s.name);
        const auto file = FindResource(s.name);
        CPicture picture;
        picture.LoadWhole(file);
        const auto stream = file.subspan(ReadFields(file).offBits);

        // Re-coding the decoded rows gives the stored stream byte for byte, so
        // the last token ends on the last padding byte of the top row.
        std::vector<std::uint8_t> stored;
        // Rows go in from the bottom up, as the file stores them, and with their padding, because
        // the coding covers whole strides.
        for (int r = picture.Height() - 1; r >= 0; --r)
            stored.insert(stored.end(), picture.Row(r), picture.Row(r) + picture.Stride());
        const auto coded = EncodeRle99(stored);
        EXPECT_TRUE(std::equal(coded.begin(), coded.end(), stream.begin(), stream.end()));

        // One byte short, the stream cannot finish the top row, and the decoder must throw rather
        // than accept a partial picture.
        std::vector<std::uint8_t> destination(stored.size());
        EXPECT_THROW(DecodeRows(destination, stream.first(stream.size() - 1), picture.Stride(),
                                picture.Height(), 99, 0, picture.Height()),
                     CRefusal);
    }
}

// The picture has 410 rows, so the band from 309 gets rows 309 to 409 as its rows 0 to 100, and
// its rows 101 to 119 stay 0. The band from 212 ends at row 308, just above the other.
TEST(Artwork, BandsOfTheBackground)
{
    CPicture whole, fragmentBand, patternBand;
    whole.LoadWhole("MainScreen");
    fragmentBand.LoadBand("MainScreen", 309, 120);
    patternBand.LoadBand("MainScreen", 212, 97);
    ASSERT_EQ(fragmentBand.Height(), 120);
    ASSERT_EQ(patternBand.Width(), 608);
    ASSERT_EQ(patternBand.Height(), 97);
    for (int x = 0; x < 608; ++x) {
        EXPECT_EQ(patternBand.At(x, 0), whole.At(x, 212));
        EXPECT_EQ(fragmentBand.At(x, 100), whole.At(x, 409));
        for (int y = 101; y < 120; ++y)
            ASSERT_EQ(fragmentBand.At(x, y), 0);
    }
}

CRgbQuad Colour(const CPicture& p, int x, int y)
{
    return p.ColourTable()[p.At(x, y)];
}

bool Is(CRgbQuad e, int r, int g, int b)
{
    return e.red == r && e.green == g && e.blue == b;
}

TEST(Artwork, SpritesInTheirTrackColoursOnWhite)
{
    const int colours[4][3] = {{0, 115, 156}, {156, 41, 0}, {123, 148, 156}, {156, 99, 74}};
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t + 1);
        const int* c = colours[t];
        CPicture box, flag, loop;
        box.LoadWhole("Box" + std::to_string(t + 1));
        flag.LoadWhole("Flag" + std::to_string(t + 1));
        loop.LoadWhole("Loop" + std::to_string(t + 1));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 13; ++x) {
                // The frame is two pixels thick: columns 0, 1, 11, 12 and rows 0, 1, 14, 15 of a
                // 13 x 16 box, which leaves a white inside of 9 x 12.
                const bool frame = x < 2 || x > 10 || y < 2 || y > 13;
                EXPECT_TRUE(frame ? Is(Colour(box, x, y), c[0], c[1], c[2])
                                  : Is(Colour(box, x, y), 255, 255, 255))
                    << x << "," << y;
            }
        EXPECT_TRUE(Is(Colour(flag, 0, 7), c[0], c[1], c[2])); // the pole
        EXPECT_TRUE(Is(Colour(flag, 3, 7), 255, 255, 255));
        int inked = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x)
                inked += Is(Colour(loop, x, y), c[0], c[1], c[2]);
        EXPECT_GT(inked, 8);
    }
    CPicture spacer;
    spacer.LoadWhole("BeatSpacer");
    for (int y = 0; y < 49; ++y)
        EXPECT_TRUE(y % 2 == 0 ? Is(Colour(spacer, 0, y), 0, 115, 156)
                               : Is(Colour(spacer, 0, y), 255, 255, 255))
            << y;
}

TEST(Artwork, GlyphStripsHoldInkInGrey)
{
    CPicture font;
    font.LoadWhole("SmallFont");
    // Entry i is grey i, so the font's pixel values can be read directly as amounts of ink below.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(Is(font.ColourTable()[std::size_t(i)], i, i, i)) << i;
    // The characters that reach the bottom row of their cell; any other code with ink there fails
    // the test.
    const std::set<char> descending = {',', ';', '_', 'g', 'j', 'p', 'q', 'y', '{', '}'};
    for (int code = 32; code < 128; ++code) {
        SCOPED_TRACE(code);
        int ink = 0, low = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x) {
                // Cells are six columns wide and start at code 32: 'A' is 65, so its cell starts
                // at (65 - 32) * 6 = 198.
                const int v = font.At((code - 32) * 6 + x, y);
                ink += v;
                if (y == 7) low += v;
            }
        EXPECT_EQ(ink == 0, code == 32); // 127 holds the middle dot
        EXPECT_EQ(low > 0, descending.count(char(code)) == 1);
    }
    for (int n = 0; n < 10; ++n) {
        CPicture digit;
        digit.LoadWhole("Digit" + std::to_string(n));
        // Digits are stored the other way round from the font: 0 is full ink and 255 is blank
        // paper, so the search looks for the smallest value.
        int darkest = 255;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 5; ++x)
                darkest = std::min<int>(darkest, digit.At(x, y));
        EXPECT_EQ(darkest, 0) << n;
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(digit.At(x, 7), 255) << n; // white below the digit
        EXPECT_TRUE(Is(digit.ColourTable()[200], 200, 200, 200));
    }
}

TEST(Palette, StoredPaletteFollowsItsRule)
{
    const auto stored = FindResource(kGlobalPaletteName);
    ASSERT_EQ(stored.size(), kLogPaletteSize);
    const auto byRule = EncodeLogPalette(GlobalPaletteByRule());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), byRule.begin(), byRule.end()));
    EXPECT_EQ(CreateGlobalPalette().Entries(), GlobalPaletteByRule());

    struct Case {
        int index;
        CPaletteEntry entry;
    };
    // The entries sit at the seams of the rule. Red changes fastest, so 10 to 13 are the four reds
    // of green 0 and 14 begins green 36. Index 41 ends blue 0 after 4 * 8 = 32 entries, and 42
    // begins blue 36 at green 182.
    const Case cases[] = {
        {0, {0, 0, 0, 0}},     {9, {166, 202, 240, 0}},   {10, {0, 0, 0, 4}},
        {11, {85, 0, 0, 4}},   {14, {0, 36, 0, 4}},       {41, {255, 255, 0, 4}},
        {42, {0, 182, 36, 4}}, {245, {255, 255, 255, 4}}, {246, {255, 251, 240, 0}},
        {249, {255, 0, 0, 0}}, {255, {255, 255, 255, 0}},
    };
    const auto entries = GlobalPaletteByRule();
    for (const auto& c : cases)
        EXPECT_EQ(entries[std::size_t(c.index)], c.entry) << c.index;
    // No colour of the cube is left out twice or kept with blue 36 and dim green.
    std::set<std::uint32_t> cube;
    for (int i = 10; i < 246; ++i) {
        const auto& e = entries[std::size_t(i)];
        EXPECT_FALSE(e.blue == 36 && e.green <= 145) << i;
        // Packs the three channels into one number, leaving the flags out, so that the set counts
        // distinct colours.
        cube.insert(std::uint32_t(e.red) << 16 | e.green << 8 | e.blue);
    }
    // Indices 10 to 245 are 236 entries. That fits 4 reds, 8 greens and 8 blues, 256 colours, less
    // the 5 greens by 4 reds dropped at blue 36.
    EXPECT_EQ(cube.size(), 236u);

    EXPECT_THROW(CGlobalPalette(stored.first(100)), CRefusal);
}

} // namespace
