// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "graphics/canvas.h"
#include "graphics/glyphs.h"
#include "graphics/picture.h"
#include "model/pattern.h"

// The sprites the strip is drawn with, loaded once by the pattern window.
struct CStripPictures {
    CPicture beatSpacer;
    std::array<CPicture, kTrackCount> flags, loops, boxes; // track t: number t + 1

    void Load(); // from the program's resources
};

// The strip's size in the pattern window.
constexpr int kStripWidth = 480;
constexpr int kStripHeight = 49;

// Draws the strip of the pattern from firstBeat into the rectangle of width x
// height at (x, y) of the canvas, and nothing outside it: white, the beat
// separators, the fragments, the bar lines over them, then the track marks.
// Beat numbers are absolute, so bar lines stay on their beats when scrolled.
void DrawStrip(CPattern& pattern, CCanvas& canvas, std::int32_t firstBeat, int x, int y, int width,
               int height, std::int32_t barLength, const CStripPictures& pictures, const CGlyphSet& glyphs);

// The cursor under the beat that is heard, in the free rows below the
// fragments; nothing when the beat is not in the strip drawn at (x, y).
void DrawHeardBeat(CCanvas& canvas, std::int32_t heardBeat, std::int32_t firstBeat, int x, int y, int width);
