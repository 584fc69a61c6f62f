// SPDX-License-Identifier: MIT
#include "graphics/frame_compose.h"

#include <algorithm>

namespace {

// Rectangles that do not meet give crossed edges, with right below left or bottom below top. Loops
// that count up from left to right simply do not run on such a result; pointer ranges need a check
// first.
CRect Intersect(const CRect& a, const CRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

} // namespace

CFrameColours::CFrameColours(const CColourTable& background, int backgroundEntries,
                             std::span<const std::uint32_t> inks)
{
    const int kept = std::clamp(backgroundEntries, 0, 256);
    std::copy_n(background.begin(), kept, table.begin());
    if (inks.empty()) return;
    const int free = 256 - kept;
    // Two levels (white and full ink) at the least; a background that left
    // fewer free entries would be a fault of the artwork.
    levels = std::max(free / int(inks.size()), 2);
    // With 200 background entries and two inks, 56 are free, so each ramp gets 28 levels and the
    // first starts at 200. With 255 kept, the minimum of two levels needs four entries, so the
    // ramps start at 252 and replace the background's last ones.
    int next = std::min(kept, 256 - levels * int(inks.size()));
    next = std::max(next, 0);
    for (const std::uint32_t ink : inks) {
        const CColourTable ramp = InkRamp(ink);
        CFrameLookup lookup{};
        for (int level = 0; level < levels; ++level) {
            // Spreads the levels evenly over 0 to 255, rounded: of 28 levels, level 0 takes ramp
            // entry 0, level 1 entry 9 and level 27 entry 255.
            const int value = (level * 255 + (levels - 1) / 2) / (levels - 1);
            table[std::size_t(next + level)] = ramp[std::size_t(value)];
        }
        // The reverse step, rounded to the nearest level: with 28 levels, intensity 4 goes to
        // level 0, 5 to level 1 and 255 to level 27.
        for (int v = 0; v < 256; ++v)
            lookup[std::size_t(v)] = std::uint8_t(next + (v * (levels - 1) + 127) / 255);
        lookups.push_back(lookup);
        next += levels;
    }
}

const CFrameLookup& IdentityLookup()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // after the call.
    static const CFrameLookup identity = [] {
        CFrameLookup l{};
        for (int v = 0; v < 256; ++v)
            l[std::size_t(v)] = std::uint8_t(v);
        return l;
    }();
    return identity;
}

CFrameLookup InvertedLookup(const CFrameLookup& lookup)
{
    CFrameLookup inverted{};
    for (int v = 0; v < 256; ++v)
        inverted[std::size_t(v)] = lookup[std::size_t(255 - v)];
    return inverted;
}

int UsedEntries(std::span<const CPicture* const> pictures)
{
    // Starting below zero makes the result 0 when there are no rows to look at, while a picture of
    // only zeros counts one entry.
    int largest = -1;
    for (const CPicture* picture : pictures)
        for (int y = 0; y < picture->Height(); ++y) {
            const std::uint8_t* row = picture->Row(y);
            largest = std::max<int>(largest, *std::max_element(row, row + picture->Width()));
        }
    return largest + 1;
}

void DrawThrough(CPicture& target, const CPicture& source, int x, int y, const CRect& clip,
                 const CFrameLookup& lookup)
{
    const CRect area = Intersect(Intersect(clip, {0, 0, target.Width(), target.Height()}),
                                 {x, y, x + source.Width(), y + source.Height()});
    for (int ty = area.top; ty < area.bottom; ++ty) {
        const std::uint8_t* from = source.Row(ty - y);
        std::uint8_t* to = target.Row(ty);
        for (int tx = area.left; tx < area.right; ++tx)
            to[tx] = lookup[from[tx - x]];
    }
}

void FillRect(CPicture& target, const CRect& rect, std::uint8_t index)
{
    const CRect area = Intersect(rect, {0, 0, target.Width(), target.Height()});
    // Crossed edges would give std::fill an end before its start. Crossed top and bottom need no
    // check, as the loop then does not run.
    if (area.right <= area.left) return;
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(target.Row(y) + area.left, target.Row(y) + area.right, index);
}
