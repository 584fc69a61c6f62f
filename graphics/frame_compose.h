// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/picture.h"
#include "graphics/rect.h"

// A window is composed into one 8-bit frame with one colour table, while the
// pictures drawn into it each bring a table of their own: the background's
// colours, and an ink ramp (white to a colour) per picture of sound. The frame
// keeps the background's entries at their indices and fills the entries the
// background leaves free with one ramp per colour of sound, each cut to as many
// evenly spaced levels as fit. White and full ink are always exact.

// Maps a picture's pixel values (ink intensities, or a background's indices)
// to indices of the frame.
using CFrameLookup = std::array<std::uint8_t, 256>;

class CFrameColours {
public:
    CFrameColours() = default;
    // background: the colour table of the bands, of which the first
    // backgroundEntries are used; inks: one colour per ramp (red in the low byte).
    CFrameColours(const CColourTable& background, int backgroundEntries, std::span<const std::uint32_t> inks);

    const CColourTable& Table() const { return table; }
    int Levels() const { return levels; }
    // Ink intensity 0 .. 255 of ramp r to the frame index of its nearest level.
    const CFrameLookup& Ink(std::size_t ramp) const { return lookups.at(ramp); }

private:
    CColourTable table{};
    int levels = 0;
    std::vector<CFrameLookup> lookups;
};

// The lookup that leaves every index as it is (for the bands).
const CFrameLookup& IdentityLookup();
// lookup[255 - v] for every v: the intensities turned over, ink to white.
CFrameLookup InvertedLookup(const CFrameLookup& lookup);

// The number of colour-table entries the pictures' pixels use: one more than
// the largest pixel value found in any of them.
int UsedEntries(std::span<const CPicture* const> pictures);

// Copies source, its top-left corner at (x, y) of target, through lookup, where
// it falls inside clip and inside target. Padding bytes are never read.
void DrawThrough(CPicture& target, const CPicture& source, int x, int y, const CRect& clip,
                 const CFrameLookup& lookup);
// Sets every pixel of the rectangle that lies inside target to index.
void FillRect(CPicture& target, const CRect& rect, std::uint8_t index);
