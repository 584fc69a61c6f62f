// SPDX-License-Identifier: MIT
#include <charconv>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sample_commands.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "model/project.h"
#include "model/sample_beats.h"
#include "model/tempo.h"

namespace {

using Json = nlohmann::ordered_json;

// Finds the beats of one recording and prints them as text or as JSON. DetectCommand imports the
// file into a project that lives only for the call, runs detection on that sample, and passes the
// result to PrintText or BeatsJson. The estimate is printed even when no marks could be set. A
// refusal at import or at detection goes through the same report and gives status 1 before any
// result is written.
std::string Fixed(double value, int decimals)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so result.ptr gives the end. It also ignores the
    // locale: 120.5 with two decimals is "120.50", with a point everywhere.
    return std::string(text, result.ptr);
}

void PrintText(std::ostream& out, const std::string& path, const CSampleBeats& beats)
{
    const CBeatEstimate& e = beats.estimate;
    out << "File: " << Printable(path) << '\n';
    out << "Tempo: " << Fixed(e.bpm, 2) << " beats per minute (a beat of " << Fixed(e.beatLength, 2)
        << " frames), confidence " << Fixed(e.confidence, 2) << '\n';
    out << "First beat: frame " << e.firstBeat << '\n';
    if (beats.marks) {
        const CBeatMarks& m = *beats.marks;
        // Marks 100 and 88300 with 2 beats print as beats of (88300 - 100) / 2 = 44100 frames.
        out << "Marks: " << m.start << ' ' << m.end << " (" << m.beats << (m.beats == 1 ? " beat" : " beats")
            << " of " << (m.end - m.start) / m.beats << " frames)\n";
    } else {
        out << "Marks: none (not one whole beat follows the first beat)\n";
    }
    out << "Onsets (" << e.onsets.size() << "):";
    for (std::int64_t onset : e.onsets)
        out << ' ' << onset;
    out << '\n';
}

Json BeatsJson(const std::string& path, std::int32_t frameCount, const CSampleBeats& beats)
{
    const CBeatEstimate& e = beats.estimate;
    // Stays null without marks, so the "grid" key is in the output either way.
    Json grid = nullptr;
    if (beats.marks)
        grid = {{"marks", {beats.marks->start, beats.marks->end}}, {"beats", beats.marks->beats}};
    return {{"file", path},
            {"frameCount", frameCount},
            {"bpm", e.bpm},
            {"beatLength", e.beatLength},
            {"confidence", e.confidence},
            {"firstBeat", e.firstBeat},
            {"grid", grid},
            {"onsets", e.onsets}};
}

} // namespace

int DetectCommand(const CDetectRequest& request, CCliContext& context)
{
    // The file is taken as the editor's import takes it, and its beats found
    // as the cutting window finds them: marks inside the frames, up to the
    // digit's nine beats.
    CProject project;
    constexpr int kSlot = 0;
    const CCliReport report(context.services);
    if (ImportSample(project, kSlot, request.wavPath, report).refused) return 1;
    CSample& sample = *project.slots.Sample(kSlot);
    CSampleBeats beats;
    // The unwinding guard lives inside the lambda: it is gone once a refusal leaves it, so fatal
    // reports act as usual again afterwards.
    if (!RunCommand(report, [&] {
            CFatalUnwinding unwinding(context.services); // a file that cannot be read is a refusal here
            // One less than the limit DetectedGrid passes: 44099 for a recording of 44100 frames.
            beats = DetectSampleBeats(sample, kMaxMarkBeats, std::int64_t(sample.frameCount) - 1);
        }))
        return 1;
    if (request.json)
        PrintJson(context.out, BeatsJson(request.wavPath, project.slots.Sample(kSlot)->frameCount, beats));
    else
        PrintText(context.out, request.wavPath, beats);
    return 0;
}
