// SPDX-License-Identifier: MIT
#include "tools/artwork/output.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace {

// Turns drawn canvases into 8-bit pixels, reduces them to a shared colour table, and packs bytes
// for a PNG or a paletted image. Colours pass from ToRgb8 to BuildColourTable, whose table
// MapToTable then uses to replace each pixel by an index; ToColourTable reorders the same entries
// without moving them, so the indices stay valid. EncodePng takes raw rows instead and builds its
// file from Chunk, Crc and PutBig32. Key packs a colour into one integer, which serves both as a
// lookup key and as a tie-breaker that keeps sorting repeatable.
std::uint32_t Key(CRgb8 c)
{
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

// Weighted for the eye: green counts most, blue least.
int Distance(CRgb8 a, CRgb8 b)
{
    // The bytes widen to int before subtracting, so differences may be negative; the largest
    // result, 9 * 255 * 255 = 585225, fits easily.
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// One distinct colour and the number of pixels that have it, over all images.
struct CBin {
    CRgb8 colour;
    std::uint64_t count;
};

// Linear scan; on a tie the lower index wins, so forced entries at the front beat equally near
// later ones. An empty table gives 0.
int Nearest(CRgb8 c, const std::vector<CRgb8>& table)
{
    int best = 0, bestDistance = 1 << 30;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int d = Distance(c, table[i]);
        if (d < bestDistance) bestDistance = d, best = int(i);
    }
    return best;
}

// Returns the running value without the final inversion, which Chunk applies.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu)
{
    // Built once, on the first call: entry i is the effect of shifting the byte i out, low bit
    // first.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data. type must have at least four characters.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBig32(out, std::uint32_t(data.size()));
    // Kept as an offset because the inserts below may reallocate out.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

} // namespace

CRgb8 ToRgb8(CRgb c)
{
    // Rounds first, then clamps: 254.6 gives 255 and -3 gives 0.
    auto q = [](double v) { return std::uint8_t(std::clamp(int(std::lround(v)), 0, 255)); };
    return {q(c.r), q(c.g), q(c.b)};
}

// Row by row from y = 0, the order in which MapToTable indexes pixels.
std::vector<CRgb8> ToRgb8(const CCanvas& canvas)
{
    std::vector<CRgb8> out;
    out.reserve(std::size_t(canvas.Width() * canvas.Height()));
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            out.push_back(ToRgb8(canvas.At(x, y)));
    return out;
}

std::vector<CRgb8> BuildColourTable(const std::vector<const std::vector<CRgb8>*>& images, int count,
                                    const std::vector<CRgb8>& forced)
{
    std::map<std::uint32_t, CBin> histogram;
    for (const auto* image : images)
        for (CRgb8 c : *image) {
            // A new bin starts with a count of zero, since operator[] value-initialises it. The
            // map's key order also makes the result independent of pixel order.
            auto& bin = histogram[Key(c)];
            bin.colour = c;
            ++bin.count;
        }
    // Forced colours already have exact entries, so they take no part in the search for the
    // others.
    std::vector<CBin> free;
    for (const auto& [key, bin] : histogram)
        if (std::find(forced.begin(), forced.end(), bin.colour) == forced.end()) free.push_back(bin);

    std::vector<CRgb8> table = forced;
    const int wanted = count - int(forced.size());
    if (wanted < 0) throw std::runtime_error("too many forced colours");

    // Median cut: split the box with the widest weighted spread.
    std::vector<std::vector<CBin>> boxes;
    if (!free.empty()) boxes.push_back(free);
    while (int(boxes.size()) < wanted) {
        int bestBox = -1, bestChannel = 0;
        double bestSpread = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // A single colour can't be split.
            if (boxes[i].size() < 2) continue;
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                std::uint64_t n = 0;
                for (const auto& b : boxes[i]) {
                    const int v = ch == 0 ? b.colour.r : ch == 1 ? b.colour.g : b.colour.b;
                    lo = std::min(lo, v), hi = std::max(hi, v), n += b.count;
                }
                // The square root damps the pixel count: a range of 100 over 400 pixels scores
                // 2000, or 2400 in green, and a range of 40 over 10000 pixels scores 4000.
                const double spread = double(hi - lo) * std::sqrt(double(n)) * (ch == 1 ? 1.2 : 1.0);
                if (spread > bestSpread) bestSpread = spread, bestBox = int(i), bestChannel = ch;
            }
        }
        // Colours within a box are distinct, so any box of two or more has a positive spread; none
        // found means there is nothing left to split.
        if (bestBox < 0) break;
        auto& box = boxes[std::size_t(bestBox)];
        auto value = [bestChannel](const CBin& b) {
            return bestChannel == 0 ? b.colour.r : bestChannel == 1 ? b.colour.g : b.colour.b;
        };
        std::sort(box.begin(), box.end(), [&](const CBin& a, const CBin& b) {
            return value(a) != value(b) ? value(a) < value(b) : Key(a.colour) < Key(b.colour);
        });
        std::uint64_t total = 0, half = 0;
        for (const auto& b : box)
            total += b.count;
        // Cuts where the running count reaches half the pixels, but always leaves a colour on both
        // sides. Counts 5, 1, 1 cut after the first; counts 1, 1, 6 never reach half in the loop
        // and cut after the second.
        std::size_t cut = 1;
        for (std::size_t i = 0; i + 1 < box.size(); ++i) {
            half += box[i].count;
            cut = i + 1;
            if (half * 2 >= total) break;
        }
        std::vector<CBin> upper(box.begin() + std::ptrdiff_t(cut), box.end());
        box.resize(cut);
        // Must come last, as growing boxes can invalidate the reference box.
        boxes.push_back(std::move(upper));
    }
    const std::size_t firstFree = table.size();
    for (const auto& box : boxes) {
        // Mean weighted by pixels: 10 on three pixels and 50 on one give 20. No box is empty, so n
        // is above zero.
        double r = 0, g = 0, b = 0, n = 0;
        for (const auto& bin : box)
            r += bin.colour.r * double(bin.count), g += bin.colour.g * double(bin.count),
                b += bin.colour.b * double(bin.count), n += double(bin.count);
        table.push_back(ToRgb8({r / n, g / n, b / n}));
    }
    // Refine the free entries; forced ones stay put.
    for (int round = 0; round < 6; ++round) {
        std::vector<std::array<double, 4>> sums(table.size(), {0, 0, 0, 0});
        for (const auto& bin : free) {
            // Searches the forced entries too, so colours nearest to those don't pull the free
            // entries towards them.
            const int i = Nearest(bin.colour, table);
            auto& s = sums[std::size_t(i)];
            s[0] += bin.colour.r * double(bin.count), s[1] += bin.colour.g * double(bin.count);
            s[2] += bin.colour.b * double(bin.count), s[3] += double(bin.count);
        }
        // An entry that attracted no pixels keeps its colour, which also avoids dividing by zero.
        for (std::size_t i = firstFree; i < table.size(); ++i)
            if (sums[i][3] > 0)
                table[i] =
                    ToRgb8({sums[i][0] / sums[i][3], sums[i][1] / sums[i][3], sums[i][2] / sums[i][3]});
    }
    // Unused slots are filled with grey steps, so the table has its full size.
    for (int k = 0; int(table.size()) < count; ++k)
        table.push_back(ToRgb8({k * 8.0, k * 8.0, k * 8.0}));
    // Free entries ordered by brightness, for a tidy table.
    std::sort(table.begin() + std::ptrdiff_t(firstFree), table.end(), [](CRgb8 a, CRgb8 b) {
        // Uses the weights of Distance; Key settles equal brightness.
        return 3 * a.r + 4 * a.g + 2 * a.b != 3 * b.r + 4 * b.g + 2 * b.b
                   ? 3 * a.r + 4 * a.g + 2 * a.b < 3 * b.r + 4 * b.g + 2 * b.b
                   : Key(a) < Key(b);
    });
    return table;
}

std::vector<std::uint8_t> MapToTable(const std::vector<CRgb8>& image, int width, int height,
                                     const std::vector<CRgb8>& table)
{
    const int stride = RowStride(width);
    std::vector<std::uint8_t> out(std::size_t(stride) * std::size_t(height), 0);
    // Each distinct colour is searched for once. Indices are stored in a byte, so the table may
    // have at most 256 entries.
    std::unordered_map<std::uint32_t, std::uint8_t> cache;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const CRgb8 c = image[std::size_t(y * width + x)];
            auto it = cache.find(Key(c));
            if (it == cache.end()) it = cache.emplace(Key(c), std::uint8_t(Nearest(c, table))).first;
            // Input rows are width apart, output rows stride apart: with width 5 and stride 8,
            // pixel (2, 1) is read at 7 and written at 10.
            out[std::size_t(y * stride + x)] = it->second;
        }
    return out;
}

CColourTable ToColourTable(const std::vector<CRgb8>& table)
{
    CColourTable t{};
    // Entries are stored blue first. Surplus colours are dropped and missing ones stay zero.
    for (std::size_t i = 0; i < table.size() && i < t.size(); ++i)
        t[i] = {table[i].b, table[i].g, table[i].r, 0};
    return t;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode stops line-end translation from altering the bytes.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> EncodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> raw;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    for (int y = 0; y < height; ++y) {
        // PNG puts a filter type before every row; 0 means the bytes are unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), data.begin() + std::ptrdiff_t(y * rowBytes),
                   data.begin() + std::ptrdiff_t((y + 1) * rowBytes));
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // Adler-32 sums for the end of the zlib stream, taken over the filter bytes as well.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw)
        a = (a + v) % 65521, b = (b + a) % 65521;
    // A stored deflate block holds at most 65535 bytes: 70000 bytes become blocks of 65535 and
    // 4465, the last one flagged 1. Empty input still gets one final block, which the stream
    // requires.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        // Length, then its complement, both low byte first: 4465 is written as 71 11 8E EE in hex.
        // The checksum after the blocks is high byte first.
        z.push_back(std::uint8_t(n)), z.push_back(std::uint8_t(n >> 8));
        z.push_back(std::uint8_t(~n)), z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
        if (n == 0) break;
    }
    PutBig32(z, b << 16 | a);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    PutBig32(header, std::uint32_t(width));
    PutBig32(header, std::uint32_t(height));
    // Bit depth 8, then colour type 6 for RGBA or 2 for RGB, then the standard compression and
    // filter methods and no interlacing.
    header.insert(header.end(), {8, std::uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}
