// SPDX-License-Identifier: MIT
// A build without aubio: no hits are heard, and detection says so.
#include "sound/hit_analysis.h"

bool HitAnalysisAvailable()
{
    return false;
}

CHeardHits HearHits(std::span<const float>)
{
    return {};
}
