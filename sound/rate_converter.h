// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "platform/rate_converter.h"

// The rate converter of the sound servers that do not run at 44 100 Hz: soxr,
// at high quality, warmed up so that converting allocates nothing.
std::unique_ptr<CRateConverter> MakeRateConverter(double inRate, double outRate, std::uint32_t maxFrames);
