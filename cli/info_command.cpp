// SPDX-License-Identifier: MIT
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cli/cli_project.h"
#include "cli/commands.h"

namespace {

using Json = nlohmann::ordered_json;

// What info knows of a slot without loading the project: its record and
// whether its data file is there.
struct CSlotView {
    const CSample* sample = nullptr; // null: empty slot
    bool present = false;
};

using SlotViews = std::array<CSlotView, kSlotCount>;

template <typename Slots> SlotViews ViewSlots(const Slots& slots)
{
    SlotViews views;
    for (std::size_t i = 0; i < views.size(); ++i) {
        views[i].sample = slots[i].get();
        views[i].present = views[i].sample && IsReadableFile(views[i].sample->dataPath);
    }
    return views;
}

Json SlotsJson(const SlotViews& slots)
{
    Json array = Json::array();
    for (const CSlotView& v : slots) {
        if (!v.sample) {
            array.push_back(nullptr);
            continue;
        }
        const CSample& s = *v.sample;
        array.push_back({{"dataPath", s.dataPath},
                         {"previousPath", s.previousPath},
                         {"dataOffset", s.dataOffset},
                         {"firstFrame", s.firstFrame},
                         {"framesPerBeat", s.framesPerBeat},
                         {"beatCount", s.beatCount},
                         {"frameCount", s.frameCount},
                         {"colour", s.colour},
                         {"ownsDataFile", s.ownsDataFile},
                         {"present", v.present}});
    }
    return array;
}

Json ProjectJson(const CProject& project, const SlotViews& slots)
{
    Json fragments = Json::array();
    for (int i = 0; i < project.fragments.Count(); ++i) {
        const CFragment& f = *project.fragments.At(i);
        fragments.push_back({{"id", f.id},
                             {"lengthBeats", f.lengthBeats},
                             {"firstBeat", f.firstBeat},
                             {"sourcePath", f.sourcePath}});
    }
    Json patterns = Json::array();
    for (const auto& p : project.patterns.patterns) {
        Json flags = Json::array(), loopCounts = Json::array();
        for (int t = 0; t < kTrackCount; ++t) {
            flags.push_back(p->flags[std::size_t(t)]);
            loopCounts.push_back(p->loopCounts[std::size_t(t)]);
        }
        patterns.push_back({{"groupNumber", p->groupNumber},
                            {"length", p->length},
                            {"beats", p->beats},
                            {"shownTrack", p->shownTrack},
                            {"flags", flags},
                            {"loopCounts", loopCounts}});
    }
    return {{"fragmentCounter", project.fragmentCounter},
            {"beatLength", project.BeatLength()},
            {"slots", SlotsJson(slots)},
            {"fragments", fragments},
            {"barLength", project.patterns.barLength},
            {"currentPattern", project.patterns.currentPattern},
            {"patterns", patterns}};
}

void PrintJson(std::ostream& out, const Json& json)
{
    // Paths are bytes, not always UTF-8: replace what JSON cannot carry rather
    // than fail.
    out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

void PrintHead(std::ostream& out, const std::string& path, std::int32_t counter, std::int32_t beatLength,
               const SlotViews& slots)
{
    out << "Project: " << path << '\n';
    if (beatLength == -1) {
        out << "Beat length: not set (no sample has a beat grid yet)\n";
    } else {
        char tempo[32];
        std::snprintf(tempo, sizeof tempo, "%.2f", 44100.0 * 60.0 / beatLength);
        out << "Beat length: " << beatLength << " frames (" << tempo << " beats per minute)\n";
    }
    out << "Fragment counter: " << counter << '\n';
    out << "Samples:\n";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        out << "  slot " << i << ": ";
        const CSample* s = slots[i].sample;
        if (!s) {
            out << "empty\n";
            continue;
        }
        out << s->dataPath << (slots[i].present ? "" : "  [MISSING]") << '\n';
        out << "    " << s->frameCount << " frames from byte " << s->dataOffset;
        if (s->HasGrid())
            out << "; " << s->beatCount << " beats of " << s->framesPerBeat << " frames from frame "
                << s->firstFrame;
        else
            out << "; no beat grid";
        out << '\n';
        if (s->ownsDataFile == 1) out << "    re-timed side file of " << s->previousPath << '\n';
    }
}

void PrintBody(std::ostream& out, const CProject& project)
{
    out << "Fragments: " << project.fragments.Count() << '\n';
    for (int i = 0; i < project.fragments.Count(); ++i) {
        const CFragment& f = *project.fragments.At(i);
        out << "  fragment " << f.id << ": " << f.lengthBeats << (f.lengthBeats == 1 ? " beat" : " beats");
        if (f.IsInline())
            out << ", inline\n";
        else
            out << ", from beat " << f.firstBeat << " of " << f.sourcePath << '\n';
    }
    const CPatternList& list = project.patterns;
    out << "Patterns: " << list.Count() << ", bar length " << list.barLength << '\n';
    for (int i = 0; i < list.Count(); ++i) {
        const CPattern& p = *list.patterns[std::size_t(i)];
        out << "  pattern " << i << (i == list.currentPattern ? " (current)" : "") << ": group "
            << p.groupNumber << ", " << p.length << (p.length == 1 ? " beat" : " beats");
        if (p.length > 0) {
            out << ":";
            for (std::int32_t id : p.beats)
                out << ' ' << id;
        }
        out << '\n';
        // Tracks are numbered 1 to 4, as the editor's pictures show them.
        for (int t = 0; t < kTrackCount; ++t) {
            std::string marks;
            for (std::int32_t b = 0; b < p.length; ++b) {
                if (p.flags[std::size_t(t)][std::size_t(b)]) marks += " flag@" + std::to_string(b);
                if (const std::int32_t k = p.loopCounts[std::size_t(t)][std::size_t(b)])
                    marks += " loop@" + std::to_string(b) + "x" + std::to_string(k);
            }
            if (!marks.empty()) out << "    track " << t + 1 << ":" << marks << '\n';
        }
    }
}

} // namespace

int InfoCommand(const CInfoRequest& request, CCliContext& context)
{
    CProject project;
    const LoadOutcome outcome = LoadProject(project, request.projectPath, context);
    if (outcome == LoadOutcome::Refused) return 1;

    if (outcome == LoadOutcome::SampleDataUnreadable) {
        // A musician whose project no longer opens wants to know which
        // recordings to put back: show everything the file says without its
        // sound (beat length and samples, each marked present or missing),
        // leave out fragments and patterns, which cannot be read without it,
        // and fail, as opening it would, with the system's fatal text.
        const auto head = ReadProjectHead(request.projectPath);
        if (!head) return 1;
        const SlotViews slots = ViewSlots(head->slots);
        if (request.json)
            PrintJson(context.out, {{"fragmentCounter", head->fragmentCounter},
                                    {"beatLength", head->beatLength},
                                    {"slots", SlotsJson(slots)}});
        else {
            PrintHead(context.out, request.projectPath, head->fragmentCounter, head->beatLength, slots);
            context.out << "Fragments and patterns: not shown, they need the missing sample data files.\n";
        }
        return 1;
    }

    const SlotViews slots = ViewSlots(project.slots.slots);
    if (request.json) {
        PrintJson(context.out, ProjectJson(project, slots));
    } else {
        PrintHead(context.out, request.projectPath, project.fragmentCounter, project.BeatLength(), slots);
        PrintBody(context.out, project);
    }
    return 0;
}
