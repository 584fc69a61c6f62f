// SPDX-License-Identifier: MIT
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/picture.h"
#include "graphics/rle_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The parentheses matter: they ask for n copies of v, while braces would ask for a list of two
// bytes.
Bytes Repeat(std::size_t n, std::uint8_t v)
{
    return Bytes(n, v);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Equal bytes become runs of at most 255, and a byte left on its own is a literal unless it is
// 0xFF, which marks a run and so needs a run of one. Hence 300 equal bytes split into 255 and 45,
// while 256 sevens end in a plain 7.
TEST(EncodeRle99, FollowsTheCodingRule)
{
    struct Case {
        const char* name;
        Bytes input;
        Bytes stream;
    };
    const Case cases[] = {
        {"literals", {1, 2, 3}, {1, 2, 3}},
        {"two equal bytes are a run", {5, 5}, {0xFF, 2, 5}},
        {"a single 0xFF", {0xFF}, {0xFF, 1, 0xFF}},
        {"two 0xFF", {0xFF, 0xFF}, {0xFF, 2, 0xFF}},
        {"255 equal bytes", Repeat(255, 7), {0xFF, 255, 7}},
        {"256: a run and a literal", Repeat(256, 7), {0xFF, 255, 7, 7}},
        {"256 of 0xFF: the remainder is a run of one", Repeat(256, 0xFF), {0xFF, 255, 0xFF, 0xFF, 1, 0xFF}},
        {"300: runs of 255 and 45", Repeat(300, 7), {0xFF, 255, 7, 0xFF, 45, 7}},
        {"511: two full runs and a literal", Repeat(511, 0), {0xFF, 255, 0, 0xFF, 255, 0, 0}},
        {"mixed", Join({{1}, Repeat(3, 0), {0xFF, 2}}), {1, 0xFF, 3, 0, 0xFF, 1, 0xFF, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeRle99(c.input), c.stream);
    }
}

TEST(EncodeRle99, RoundTripsThroughTheDecoder)
{
    // Few values, so that runs of every length occur, also across row ends.
    std::mt19937 random(7);
    for (int width : {1, 13, 64, 301}) {
        SCOPED_TRACE(width);
        const int stride = RowStride(width), height = 9;
        Bytes stored(std::size_t(stride * height));
        std::uint8_t v = 0;
        for (auto& b : stored) {
            // A new value is drawn for about one byte in five, and a third of those are 0xFF, so
            // the marker occurs often both alone and in runs.
            if (random() % 5 == 0) v = std::uint8_t(random() % 3 == 0 ? 0xFF : random() % 4);
            b = v;
        }
        Bytes decoded(stored.size());
        DecodeRows(decoded, EncodeRle99(stored), stride, height, kCompressionRle99, 0, height);
        // The decoder writes the top row first while the stored rows begin at the bottom: with
        // nine rows, decoded row 0 must equal stored row 8.
        for (int r = 0; r < height; ++r)
            EXPECT_TRUE(std::equal(decoded.begin() + r * stride, decoded.begin() + (r + 1) * stride,
                                   stored.begin() + (height - 1 - r) * stride))
                << "row " << r;
    }
}

} // namespace
