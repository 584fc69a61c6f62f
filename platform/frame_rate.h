// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Every sound of every program plays at this many frames a second: a
// recording of another rate is converted to it once, into a side file, and a
// render or an export at another rate is converted from it.
inline constexpr std::int32_t kFramesPerSecond = 44100;
