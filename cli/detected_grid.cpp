// SPDX-License-Identifier: MIT
#include "cli/detected_grid.h"

#include <string>

#include "cli/cli_services.h"
#include "cli/texts.h"
#include "model/sample.h"
#include "model/sample_beats.h"
#include "platform/refusal.h"

// Turns a shortfall of detected beats into a refusal. Missing marks count as 0 beats, so beats
// must be at least 1 for the check to guard the dereference at the end.
CBeatMarks DetectedGrid(CSample& sample, std::int32_t beats)
{
    const CSampleBeats found = DetectSampleBeats(sample, beats, sample.frameCount);
    const std::int32_t fit = found.marks ? found.marks->beats : 0;
    if (fit < beats)
        throw CRefusal(
            FillText(kDescriptionTooFewBeatsText,
                     {std::to_string(fit), std::to_string(found.estimate.firstBeat), std::to_string(beats)}));
    return *found.marks;
}
