// SPDX-License-Identifier: MIT
// A build without Rubber Band: keeping the pitch is refused, saying why.
#include "platform/refusal.h"
#include "sound/pitch_stretch.h"
#include "sound/texts.h"

bool KeepPitchAvailable()
{
    return false;
}

void StretchKeepingPitch(std::span<const std::int16_t>, std::int32_t, std::int32_t, std::int32_t,
                         std::span<std::int16_t>)
{
    throw CRefusal(kNoStretcherText);
}

void StretchKeepingPitchShowingProgress(std::span<const std::int16_t>, std::int32_t, std::int32_t,
                                        std::int32_t, std::span<std::int16_t>, CProgress*)
{
    throw CRefusal(kNoStretcherText);
}
