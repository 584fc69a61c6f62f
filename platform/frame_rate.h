// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Every sound of every program plays at this many frames a second; no
// recording's own rate is ever read or converted.
inline constexpr std::int32_t kFramesPerSecond = 44100;
