// SPDX-License-Identifier: MIT
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/picture.h"
#include "graphics/rle_encoder.h"
#include "platform/refusal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// BMP rows are padded to whole groups of four bytes: 13 pixels take 16 bytes, while 608 is already
// a multiple of four and gains nothing.
TEST(RowStride, RoundsUpToAMultipleOfFour)
{
    const std::pair<int, int> cases[] = {{1, 4},     {4, 4},     {5, 8},    {13, 16},
                                         {238, 240}, {481, 484}, {608, 608}};
    for (const auto& [width, stride] : cases)
        EXPECT_EQ(RowStride(width), stride) << width;
}

// One decoding run. The stream holds rows from the bottom up, whereas firstRow counts from the top
// and the expected band is listed from the top down.
struct DecodeCase {
    const char* name;
    int stride;
    int height;
    int firstRow;
    // May reach past the picture's last row; the band rows beyond it are expected to be 0.
    int rowCount;
    Bytes stream;
    std::optional<Bytes> expected; // top-down band rows; nullopt: refused
};

// A token is 0xFF, a count and a value; any other byte is one literal pixel. A literal 0xFF
// therefore has to be written as a run of one. Runs may cross row ends, since the rows form one
// continuous sequence of strides.
const DecodeCase kRleCases[] = {
    // Bottom row first: a run of 6 fills the bottom row and the first two pixels of the row above.
    {"run across a row end", 4, 2, 0, 2, {0xFF, 6, 7, 1, 2}, Bytes{7, 7, 1, 2, 7, 7, 7, 7}},
    {"count 0 is one pixel", 4, 1, 0, 1, {0xFF, 0, 5, 1, 2, 3}, Bytes{5, 1, 2, 3}},
    {"0xFF as a run of one", 4, 1, 0, 1, {0xFF, 1, 0xFF, 1, 2, 3}, Bytes{0xFF, 1, 2, 3}},
    {"runs of one mixed with literals", 4, 1, 0, 1, {9, 0xFF, 1, 8, 0xFF, 2, 6}, Bytes{9, 8, 6, 6}},
    // Rows 2, 1, 0 from the bottom hold 1s, 2s, 3s; the band is row 1 only.
    {"a middle band", 4, 3, 1, 1, {0xFF, 4, 1, 0xFF, 4, 2, 0xFF, 4, 3}, Bytes{2, 2, 2, 2}},
    // The band ends above the bottom row but the stream must still reach the top row.
    {"a band needs the stream to the top", 4, 2, 1, 1, {0xFF, 4, 1}, std::nullopt},
    {"a band reaching below the picture",
     4,
     2,
     1,
     2,
     {0xFF, 4, 1, 0xFF, 4, 2},
     Bytes{1, 1, 1, 1, 0, 0, 0, 0}},
    {"padding bytes are coded",
     16,
     1,
     0,
     1,
     {0xFF, 13, 4, 0xFF, 3, 0},
     Bytes{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0}},
    {"a run past the end is cut", 4, 1, 0, 1, {0xFF, 200, 3}, Bytes{3, 3, 3, 3}},
    {"stream ends inside a row", 4, 1, 0, 1, {1, 2, 3}, std::nullopt},
    {"stream ends inside a run", 4, 1, 0, 1, {0xFF, 4}, std::nullopt},
};

// The first stored row is the bottom one, so in a picture of three rows the band starting at row 2
// gets the first four bytes.
const DecodeCase kRawCases[] = {
    // Stored rows bottom first, each a whole stride.
    {"whole picture", 4, 2, 0, 2, {1, 1, 1, 1, 2, 2, 2, 2}, Bytes{2, 2, 2, 2, 1, 1, 1, 1}},
    {"band of the bottom row", 4, 3, 2, 1, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}, Bytes{1, 1, 1, 1}},
    {"rows below the picture are not read",
     4,
     2,
     1,
     3,
     {1, 1, 1, 1, 2, 2, 2, 2},
     Bytes{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"a short row is refused", 4, 2, 0, 2, {1, 1, 1, 1, 2, 2}, std::nullopt},
};

// Runs one case for either coding. Without an expected band only the refusal counts, and what the
// decoder may have written before it threw is not looked at.
void CheckDecode(const DecodeCase& c, std::int32_t compression)
{
    SCOPED_TRACE(c.name);
    // Starts at zero, the value expected in band rows below the picture.
    Bytes destination(std::size_t(c.stride * c.rowCount), 0);
    if (!c.expected) {
        EXPECT_THROW(
            DecodeRows(destination, c.stream, c.stride, c.rowCount, compression, c.firstRow, c.height),
            CRefusal);
        return;
    }
    DecodeRows(destination, c.stream, c.stride, c.rowCount, compression, c.firstRow, c.height);
    EXPECT_EQ(destination, *c.expected);
}

TEST(DecodeRows, RunLengthStreams)
{
    for (const auto& c : kRleCases)
        CheckDecode(c, kCompressionRle99);
}

TEST(DecodeRows, RawRows)
{
    for (const auto& c : kRawCases)
        CheckDecode(c, 0);
}

// A 13 x 3 picture whose pixel (x, y) is 10 * y + x, as a BMP file.
Bytes SmallBmp(std::int32_t compression, int colours = 105)
{
    // Thirteen pixels need a stride of 16, so three bytes at the end of each row stay 0. Rows are
    // laid out from the top down here.
    Bytes pixels(16 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x)
            pixels[std::size_t(y * 16 + x)] = std::uint8_t(10 * y + x);
    CColourTable table{};
    // The members come in the order blue, green, red, reserved: entry 104 is blue 104, green 52
    // and red 7.
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i / 2), 7, 0};
    return MakeBmpFile(13, 3, pixels, table, colours, compression);
}

TEST(PictureLoading, WholeAndBandsOfBothCodings)
{
    for (std::int32_t compression : {0, kCompressionRle99}) {
        SCOPED_TRACE(compression);
        const Bytes file = SmallBmp(compression);
        CPicture whole;
        whole.LoadWhole(file);
        ASSERT_EQ(whole.Width(), 13);
        ASSERT_EQ(whole.Height(), 3);
        EXPECT_EQ(whole.Stride(), 16);
        // In a BMP header a negative height means that rows run from the top down, which is how
        // the loaded picture keeps them.
        EXPECT_EQ(whole.Header().height, -3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 13; ++x)
                EXPECT_EQ(whole.At(x, y), 10 * y + x);

        CPicture band;
        // Four rows from row 1 of a picture of three: band rows 0 and 1 are picture rows 1 and 2,
        // and the other two lie below the picture. Pixel (12, 0) is thus 10 * 1 + 12 = 22.
        band.LoadBand(file, 1, 4);
        ASSERT_EQ(band.Height(), 4);
        EXPECT_EQ(band.At(12, 0), 22);
        EXPECT_EQ(band.At(0, 1), 20);
        for (int y = 2; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(band.At(x, y), 0); // below the picture
    }
}

TEST(PictureLoading, StoredColoursOnlyTheRestZero)
{
    CPicture picture;
    picture.LoadWhole(SmallBmp(0, 105));
    EXPECT_EQ(picture.ColourTable()[104].blue, 104);
    EXPECT_EQ(picture.ColourTable()[104].green, 52);
    EXPECT_EQ(picture.ColourTable()[104].red, 7);
    // Entry 104 is the last one stored, so the zeros must begin exactly at 105.
    for (std::size_t i = 105; i < 256; ++i) {
        const auto& e = picture.ColourTable()[i];
        EXPECT_EQ(e.blue | e.green | e.red | e.reserved, 0) << i;
    }
}

TEST(PictureLoading, RefusesDamagedFiles)
{
    struct Damage {
        const char* name;
        std::size_t offset; // patch a 32-bit field here, or cut the file when value is npos
        std::uint32_t value;
    };
    constexpr std::uint32_t kCut = 0xFFFFFFFF;
    // The file has 54 bytes of headers and 105 colours of four bytes, so pixels may start at 474
    // at the earliest. A pixel offset of 60 falls inside the table, and a cut at 54 + 40 leaves
    // ten colours.
    const Damage cases[] = {
        {"header cut short", 30, kCut},
        {"colour table cut short", 54 + 40, kCut},
        {"pixels cut short", 0, kCut}, // offset 0: cut the last byte
        {"24 bits per pixel", 28, 24 | 1 << 16},
        {"zero width", 18, 0},
        {"negative height", 22, std::uint32_t(-3)},
        {"huge width", 18, 1u << 30},
        {"too many colours", 46, 300},
        {"pixels past the end", 10, 1u << 20},
        {"pixels inside the colour table", 10, 60},
    };
    for (std::int32_t compression : {0, kCompressionRle99})
        for (const auto& d : cases) {
            SCOPED_TRACE(testing::Message() << d.name << " coding " << compression);
            Bytes file = SmallBmp(compression);
            if (d.value == kCut) {
                // Offset 0 cannot be a useful cut, so it stands for removing just the last byte.
                file.resize(d.offset ? d.offset : file.size() - 1);
            } else {
                // Writes the value low byte first, the byte order of BMP fields.
                for (int k = 0; k < 4; ++k)
                    file[d.offset + std::size_t(k)] = std::uint8_t(d.value >> (8 * k));
            }
            CPicture picture;
            EXPECT_THROW(picture.LoadWhole(file), CRefusal);
        }
}

TEST(InkRamp, RunsFromWhiteToTheColour)
{
    struct Case {
        std::uint32_t colour;
        int entry;
        int red, green, blue;
    };
    // Each channel falls from 255 towards the colour in proportion to the entry, and fractions are
    // dropped. For entry 100 of (0, 115, 156), green is 255 - 140 * 100 / 255, about 200.1, giving
    // 200. Entry 1 of (156, 41, 0) has a red of about 254.6, giving 254.
    const Case cases[] = {
        {MakeColour(0, 0, 0), 0, 255, 255, 255},       {MakeColour(0, 0, 0), 255, 0, 0, 0},
        {MakeColour(0, 0, 0), 128, 127, 127, 127},     {MakeColour(0, 115, 156), 255, 0, 115, 156},
        {MakeColour(0, 115, 156), 100, 155, 200, 216}, {MakeColour(156, 41, 0), 1, 254, 254, 254},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << std::dec << " entry " << c.entry);
        const CRgbQuad e = InkRamp(c.colour)[std::size_t(c.entry)];
        EXPECT_EQ(e.red, c.red);
        EXPECT_EQ(e.green, c.green);
        EXPECT_EQ(e.blue, c.blue);
        EXPECT_EQ(e.reserved, 0);
    }
}

TEST(FromPixels, TakesTheBufferAndMakesItFit)
{
    CPicture picture;
    Bytes pixels(16 * 2, 9);
    // The address is kept before the move, because the vector must not be relied on for it
    // afterwards.
    const std::uint8_t* data = pixels.data();
    picture.FromPixels(13, 2, std::move(pixels), MakeColour(0, 0, 0));
    EXPECT_EQ(picture.Bits(), data); // taken, not copied
    EXPECT_EQ(picture.ColourTable()[255].red, 0);

    // A buffer one row short is grown rather than read past when drawn.
    CPicture shortOne;
    // Three rows of 16 need 48 bytes and only 32 are given. The added row must be zero, which its
    // last byte shows.
    shortOne.FromPixels(13, 3, Bytes(16 * 2, 9), 0);
    EXPECT_EQ(shortOne.At(15, 2), 0);
}

} // namespace
