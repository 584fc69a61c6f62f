// SPDX-License-Identifier: MIT
#pragma once

#include "platform/settings.h"
#include "sound/retimer.h"

// The user's choice of how a recording is brought to the project's beat
// length: the classic re-timing, whose pitch goes with the tempo (the
// default), or a stretch that keeps the pitch.
enum class RetimeMode { Classic, KeepPitch };

inline constexpr const char* kRetimingSection = "Retiming";
inline constexpr const char* kKeepPitchEntry = "KeepPitch";

// "1" keeps the pitch; a missing entry and anything else is classic.
RetimeMode ReadRetimeMode(const CSettingsStore& store);
void WriteRetimeMode(CSettingsStore& store, RetimeMode mode);

// The re-timer of the mode, for CSampleSlots::retimer. Keeping the pitch in a
// build without it is refused when a grid is re-timed, saying so.
CRetimer RetimerFor(RetimeMode mode);
