// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QPoint>
#include <QRegion>

#include "editor/rect.h"
#include "graphics/frame_compose.h"
#include "graphics/picture.h"
#include "model/pattern.h"

// The regions of the cutting window, in its client coordinates.
namespace cutting {

constexpr CRect kWholeWindow = {0, 0, 608, 83};
constexpr CRect kWaveArea = {65, 28, 546, 77};
constexpr CRect kButtonColumn = {572, 27, 604, 79};
constexpr CRect kLeftArrow = {43, 40, 55, 64};
constexpr CRect kRightArrow = {556, 40, 568, 64};

// The marks' readout: its first character's corner, and the corner of the
// warning, which ends where the waveform does.
constexpr QPoint kReadoutAt = {65, 18};
constexpr int kReadoutWarningRight = 546;

constexpr int kViewColumns = 481;
constexpr int kViewRows = 49;
constexpr int kShownBeats = 15;

// The ramps of the frame's colour table.
constexpr std::size_t kFullRamp = 0;  // the sample's colour
constexpr std::size_t kLightRamp = 1; // halfway to white: the pale look
constexpr std::size_t kGreyRamp = 2;  // black ink: the digit and the lines
constexpr std::size_t kRampCount = 3;

// The light colour of a sample's colour: each channel halfway to white.
std::uint32_t LightColour(std::uint32_t colour);

} // namespace cutting

// Everything the cutting window shows, in window columns, as the window's state
// gives it.
struct CCuttingLook {
    enum class Mode { Nothing, Marking, Beats };
    Mode mode = Mode::Nothing;

    // Marking mode. wave is the view's picture (the whole sample, or the
    // magnified view), drawn at the waveform area's corner.
    const CPicture* wave = nullptr;
    bool allPale = false; // the magnified view could not be made: no marks either
    int xs = 0;           // window column of the start mark
    int xe = 0;           // and of the end mark
    bool sign = false;    // the mark-beats sign (not in the magnified view)
    int markBeats = 1;
    int playColumn = -1; // window column of the play position, -1: none
    // The beats, frames and tempo the marks give, and the warning of a beat
    // the grid would lose, in the small font between the caption and the
    // waveform (empty: nothing).
    std::string readout;
    std::string readoutWarning;

    // Beat mode. beats is the picture of the shown beats.
    const CPicture* beats = nullptr;
    std::int32_t firstShownBeat = 0;
    std::int32_t beatCount = 0;
    std::int32_t selectionFirst = -1; // -1: no selection
    std::int32_t selectionLast = -1;
};

// The bands and glyphs the window is drawn from.
struct CCuttingArt {
    const CPicture& mainBand;
    const CPicture& altBand;
    const std::array<CPicture, 10>& digits;
    const CFrameColours& colours;
    const CPicture& smallFont;
};

// In beat mode: the arrows show their active look where they can step.
bool LeftArrowActive(const CCuttingLook& look);
bool RightArrowActive(const CCuttingLook& look);

// Composes the whole window into frame (608 x 83, the colours' table).
void ComposeCutting(CPicture& frame, const CCuttingArt& art, const CCuttingLook& look);

// Draws text in the small font with its first cell's corner at `at`, each
// pixel of enough ink through lookup; the rest keeps what lies beneath, as
// the frame holds no colours between the ink and the band's.
void DrawSmallText(CPicture& target, const CPicture& smallFont, QPoint at, const std::string& text,
                   const CFrameLookup& lookup);

// Copies source with its top-left corner at `at` through lookup, inside clip.
void DrawThroughRegion(CPicture& target, const CPicture& source, QPoint at, const QRegion& clip,
                       const CFrameLookup& lookup);
