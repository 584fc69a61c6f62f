// SPDX-License-Identifier: MIT
#include "model/tempo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "model/history.h"
#include "model/project.h"
#include "model/side_file.h"
#include "model/texts.h"
#include "platform/file.h"
#include "platform/frame_rate.h"
#include "platform/refusal.h"
#include "sound/wav_writer.h"

namespace {

// A whole number with its thousands set apart by blanks: 29 400.
std::string Grouped(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return (n < 0 ? "-" : "") + grouped;
}

std::string Beats(std::int64_t n)
{
    return std::to_string(n) + (n == 1 ? " beat" : " beats");
}

// The sound of a fragment that keeps its own: its beats at the new length,
// its frames as they were, cut at the end or followed by silence.
CFrames Fitted(const CFrames& frames, std::size_t samples)
{
    CFrames fitted = CFrames::ForOverwrite(samples);
    const std::size_t kept = std::min(samples, frames.size());
    std::copy_n(frames.begin(), kept, fitted.data());
    std::fill(fitted.data() + kept, fitted.data() + samples, std::int16_t(0));
    return fitted;
}

} // namespace

double BpmOf(std::int32_t beatLength)
{
    return beatLength > 0 ? 60.0 * kFramesPerSecond / double(beatLength) : 0.0;
}

std::string BpmText(std::int32_t beatLength)
{
    if (beatLength < 1) return {};
    // to_chars, not printf: the editor runs in the user's locale, which may
    // write a decimal comma.
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, BpmOf(beatLength), std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

std::optional<std::int32_t> BeatLengthForBpm(double bpm)
{
    if (!(bpm > 0) || !std::isfinite(bpm)) return std::nullopt;
    const double frames = std::round(60.0 * kFramesPerSecond / bpm);
    if (!(frames >= 1) || frames > double(kMaxBeatLength)) return std::nullopt;
    return std::int32_t(frames);
}

CMarksReadout MarksReadout(std::int32_t startMark, std::int32_t endMark, std::int32_t markBeats,
                           std::int32_t frameCount)
{
    CMarksReadout readout;
    if (markBeats < 1) return readout;
    // The grid ApplyGridMarks would make of these marks.
    const std::int64_t framesPerBeat = (std::int64_t(endMark) - startMark) / markBeats;
    if (framesPerBeat < 1) {
        readout.text = Beats(markBeats) + " \u00b7 " + kMarksTooCloseReadout;
        return readout;
    }
    readout.text = Beats(markBeats) + " \u00b7 " + Grouped(framesPerBeat) + " frames \u00b7 " +
                   BpmText(std::int32_t(std::min<std::int64_t>(framesPerBeat, INT32_MAX))) + " BPM";
    const std::int64_t firstFrame = std::max<std::int64_t>(startMark, 0) % framesPerBeat;
    const std::int64_t span = std::int64_t(frameCount) - firstFrame;
    const std::int64_t fit = span / framesPerBeat;
    // The beats the sample nearly holds: more than half a beat left over at
    // the end is a beat the grid lost, as a mark placed a little late does.
    const std::int64_t nearly = (span + framesPerBeat / 2) / framesPerBeat;
    if (span > 0 && nearly > fit)
        readout.warning = Beats(fit) + (fit == 1 ? " fits, not " : " fit, not ") + std::to_string(nearly);
    return readout;
}

bool HasAnyGrid(const CProject& project)
{
    return std::any_of(project.slots.slots.begin(), project.slots.slots.end(),
                       [](const auto& s) { return s && s->HasGrid(); });
}

CTempoChange ChangeTempo(CProject& project, std::int32_t beatLength)
{
    if (beatLength < 1 || beatLength > kMaxBeatLength) throw CRefusal(kTempoRangeText);
    CEditStep step(project);
    CTempoChange change;
    if (beatLength == project.slots.beatLength) return change;

    // Everything that can be checked is, before anything changes.
    std::uint64_t fragmentFrames = 0;
    for (int i = 0; i < project.fragments.Count(); ++i)
        fragmentFrames += std::uint64_t(project.fragments.At(i)->lengthBeats) * std::uint64_t(beatLength);
    if (fragmentFrames > kMaxFragmentFrames) throw CRefusal(kTempoTooMuchSoundText);
    for (const auto& sample : project.slots.slots)
        if (sample && sample->HasGrid() &&
            std::uint64_t(sample->beatCount) * std::uint64_t(beatLength) > kOwnWavMaxFrames)
            throw CRefusal(kRetimedTooLongText);

    const CProjectState before = CProjectState::Of(project);
    std::vector<std::string> written; // the new side files, gone again if a later step is refused
    try {
        project.slots.beatLength = beatLength;
        std::map<std::string, int> retimed; // data path before re-timing -> slot
        for (int i = 0; i < kSlotCount; ++i) {
            CSample* sample = project.slots.Sample(i);
            if (!sample || !sample->HasGrid()) continue;
            const std::string was = sample->dataPath;
            sample->ResampleTo(beatLength, project.slots.retimer);
            written.push_back(sample->dataPath);
            retimed[was] = i;
            ++change.slotsRetimed;
        }
        const std::size_t beatSamples = std::size_t(beatLength) * 2;
        for (int i = 0; i < project.fragments.Count(); ++i) {
            CFragment& f = *project.fragments.At(i);
            const std::size_t samples = std::size_t(f.lengthBeats) * beatSamples;
            const auto source = f.IsInline() ? retimed.end() : retimed.find(f.sourcePath);
            if (source != retimed.end()) {
                // Beat j of the side file is beat j of the recording: the same
                // beats, cut again.
                const CSample& sample = *project.slots.Sample(source->second);
                CFrames frames = CFrames::ForOverwrite(samples);
                sample.ReadBeatsOrRefuse(f.firstBeat, f.lengthBeats, frames.data());
                f.frames = std::move(frames);
                f.sourcePath = sample.dataPath;
                ++change.fragmentsRecut;
            } else {
                // A reference to no re-timed sample can only come from a
                // damaged file; it keeps its sound like an inline fragment.
                if (!f.IsInline()) f.MakeInline();
                f.frames = Fitted(f.frames, samples);
                ++change.inlineFragmentsKept;
            }
            f.picture.reset();
        }
    } catch (...) {
        for (const std::string& path : written)
            if (IsOwnSideFile(path)) RemoveFile(path);
        before.RestoreInto(project);
        throw;
    }

    return change;
}
