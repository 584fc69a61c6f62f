// SPDX-License-Identifier: MIT
#include "editor/pattern_strip.h"

#include <algorithm>
#include <string>

#include "graphics/wave_pictures.h"
#include "model/project.h"

namespace {

// Paints a pattern's beats onto a canvas in layers, where later ones cover earlier ones, so the
// order of the loops in DrawStrip matters. A beat's column is its distance from firstBeat times
// kBeatColumns, and the clip rectangle cuts what reaches past the strip. The sprites must be
// loaded before DrawStrip runs. DrawHeardBeat comes after it, since DrawStrip begins by filling
// the strip with white.
constexpr int kFragmentRow = 21;
constexpr int kMarkColumnLoop = 26;
constexpr int kBoxColumn = 6, kBoxRow = 6;
constexpr int kDigitColumn = 10, kDigitRow = 10;
// Rows 46..48 hold nothing else; the colour is the play symbol's green.
constexpr int kHeardTop = 46, kHeardBottom = 49;
constexpr std::uint32_t kHeardColour = MakeColour(46, 138, 74);

int MarkRow(int track)
{
    // Track 3 is on top at row 5, and track 0 is lowest at 5 + 4 * 3 = 17.
    return 5 + 4 * (3 - track);
}

} // namespace

void CStripPictures::Load()
{
    beatSpacer.LoadWhole("BeatSpacer");
    for (int t = 0; t < kTrackCount; ++t) {
        const std::string number = std::to_string(t + 1);
        flags[std::size_t(t)].LoadWhole("Flag" + number);
        loops[std::size_t(t)].LoadWhole("Loop" + number);
        boxes[std::size_t(t)].LoadWhole("Box" + number);
    }
}

void DrawStrip(CPattern& pattern, CCanvas& canvas, std::int32_t firstBeat, int x, int y, int width,
               int height, std::int32_t barLength, const CStripPictures& pictures, const CGlyphSet& glyphs)
{
    const CRect clip{x, y, x + width, y + height};
    const auto draw = [&](const CPicture& picture, std::int64_t column, int row) {
        // Columns far left of the strip (a long fragment begun long before)
        // stay outside the canvas.
        const std::int64_t cx = std::clamp<std::int64_t>(x + column, -(std::int64_t(1) << 30), 1 << 30);
        canvas.Draw(picture, int(cx), y + row, clip);
    };
    const auto column = [&](std::int32_t beat) { return std::int64_t(beat - firstBeat) * kBeatColumns; };
    canvas.Fill(clip, kCanvasWhite);

    // A bar length of 0 or less counts as 1, so that i % bar cannot divide by zero.
    const std::int32_t bar = std::max(barLength, 1);
    const std::int32_t last = firstBeat + width / kBeatColumns;
    CProject& project = pattern.Project();
    const auto drawFragment = [&](std::int32_t start) {
        // An id that no fragment has (only a damaged file could hold one) shows
        // as empty beats.
        if (CFragment* fragment = project.fragments.FindById(pattern.beats[std::size_t(start)]))
            draw(FragmentPicture(*fragment, project, glyphs), column(start), kFragmentRow);
    };

    for (std::int32_t i = firstBeat; i < last; ++i)
        if (i % bar != 0) draw(pictures.beatSpacer, column(i), 0);

    // A negative entry is a beat covered by a fragment that began earlier. If the view starts
    // inside one, it is drawn from its own start and clipped: a start at beat 2 with firstBeat 4
    // gives column -2 * kBeatColumns.
    if (firstBeat >= 0 && firstBeat < pattern.length && pattern.beats[std::size_t(firstBeat)] < 0)
        drawFragment(pattern.FragmentStart(firstBeat));
    // A positive entry is the id of a fragment starting at that beat. Beat last is included for a
    // width that is not a whole number of beats.
    for (std::int32_t k = std::max(firstBeat, 0); k <= last && k < pattern.length; ++k)
        if (pattern.beats[std::size_t(k)] > 0) drawFragment(k);

    for (std::int32_t i = firstBeat; i < last; ++i)
        if (i % bar == 0) {
            // Two spacers side by side make the bar line two columns wide; with a bar of 4 they
            // stand at beats 0, 4 and 8.
            draw(pictures.beatSpacer, column(i), 0);
            draw(pictures.beatSpacer, column(i) + 1, 0);
        }

    for (std::int32_t k = std::max(firstBeat, 0); k <= last && k < pattern.length; ++k) {
        const std::size_t b = std::size_t(k);
        bool anyLoop = false;
        for (int t = kTrackCount - 1; t >= 0; --t) {
            const std::size_t track = std::size_t(t);
            if (pattern.flags[track][b]) draw(pictures.flags[track], column(k), MarkRow(t));
            if (pattern.loopCounts[track][b]) {
                draw(pictures.loops[track], column(k) + kMarkColumnLoop, MarkRow(t));
                anyLoop = true;
            }
        }
        if (!anyLoop) continue;
        // Clamped because it indexes the arrays below. The shown track need not be the one with
        // the loop end, so the box can read 0.
        const int shown = std::clamp(pattern.shownTrack[b], 0, kTrackCount - 1);
        draw(pictures.boxes[std::size_t(shown)], column(k) + kBoxColumn, kBoxRow);
        const std::int32_t count = pattern.loopCounts[std::size_t(shown)][b];
        // A count of 12 leaves the box without a digit.
        if (count >= 0 && count <= 9)
            draw(glyphs.digits[std::size_t(count)], column(k) + kDigitColumn, kDigitRow);
    }
}

void DrawHeardBeat(CCanvas& canvas, std::int32_t heardBeat, std::int32_t firstBeat, int x, int y, int width)
{
    // The right end is exclusive: with firstBeat 4 and room for 10 beats, 4 to 13 pass.
    if (heardBeat < firstBeat || heardBeat >= firstBeat + width / kBeatColumns) return;
    const int left = x + (heardBeat - firstBeat) * kBeatColumns;
    // Clear of the bar line's two columns.
    canvas.Fill(CRect{left + 2, y + kHeardTop, left + kBeatColumns, y + kHeardBottom},
                CanvasPixel(kHeardColour));
}
