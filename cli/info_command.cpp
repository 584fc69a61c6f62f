// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/pattern_commands.h"
#include "app/project_commands.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/texts.h"
#include "model/recording.h"
#include "model/side_file.h"
#include "model/tempo.h"
#include "platform/file.h"
#include "platform/frame_rate.h"
#include "platform/refusal.h"
#include "sound/wav_writer.h"

namespace {

using Json = nlohmann::ordered_json;

// What info knows of a slot: its record, whether its data file is there, and
// the format of the recording a side file was converted from.
struct CSlotView {
    const CSample* sample = nullptr; // null: empty slot
    bool present = false;
    std::optional<std::string> originalFormat;
};

using SlotViews = std::array<CSlotView, kSlotCount>;

SlotViews ViewSlots(const CProject& project)
{
    SlotViews views;
    for (std::size_t i = 0; i < views.size(); ++i) {
        views[i].sample = project.slots.slots[i].get();
        views[i].present = views[i].sample && IsReadableFile(views[i].sample->dataPath);
        if (views[i].sample && views[i].sample->ownsDataFile == 1)
            views[i].originalFormat = ConvertedFormat(views[i].sample->previousPath);
    }
    return views;
}

// How long patterns play together: beats and seconds, or nothing when that is
// more than a WAV file can hold (or there is no beat length to play at).
struct CPlayedLength {
    std::optional<std::int64_t> beats;
    double Seconds(std::int32_t beatLength) const { return double(*beats) * beatLength / kFramesPerSecond; }
};

// Each pattern's, in list order; a group plays as long as its longest pattern.
std::vector<CPlayedLength> PlayedLengths(const CPatternList& list, std::int32_t beatLength)
{
    std::vector<CPlayedLength> lengths(std::size_t(list.Count()));
    if (beatLength < 1) return lengths;
    const std::int64_t limit = MaxRenderBeats(beatLength);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::int64_t beats = StreamBeats({list.patterns[i].get()}, limit + 1);
        if (beats <= limit) lengths[i].beats = beats;
    }
    return lengths;
}

CPlayedLength GroupLength(const CPatternList& list, const std::vector<CPlayedLength>& lengths,
                          std::int32_t group)
{
    CPlayedLength longest{0};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (list.patterns[i]->groupNumber != group) continue;
        if (!lengths[i].beats) return {};
        longest.beats = std::max(*longest.beats, *lengths[i].beats);
    }
    return longest;
}

// "m:ss.ss"
std::string Duration(double seconds)
{
    char text[32];
    const auto minutes = static_cast<long long>(seconds / 60);
    std::snprintf(text, sizeof text, "%lld:%05.2f", minutes, seconds - 60.0 * double(minutes));
    return text;
}

// Whether a fragment's sound can be read: inline sound always, and the sound
// of every fragment tied to a sample when the project opened (its data files
// hold their beats). The frames themselves are not read for info.
bool Readable(const CFragment& f, bool opened)
{
    return f.IsInline() || opened;
}

std::vector<std::int32_t> GroupNumbers(const CPatternList& list)
{
    std::vector<std::int32_t> numbers;
    for (std::int32_t g = 1; g <= 9; ++g)
        if (!list.Group(g).empty()) numbers.push_back(g);
    return numbers;
}

// The grid as marks and a beat count that build applies as the editor does,
// giving this grid again: marks around all its beats. A grid of no whole beat
// (which the editor never makes) has none; the beat length is kept all the same.
Json GridJson(const CSample& s)
{
    if (!s.HasGrid() || s.framesPerBeat < 1) return nullptr;
    const std::int64_t beats = std::max(s.beatCount, 1);
    const std::int64_t end = s.firstFrame + beats * s.framesPerBeat;
    if (end > s.frameCount) return nullptr;
    return {{"marks", {s.firstFrame, end}}, {"beats", beats}};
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
        Json slot = Json::object();
        VisitSampleFields(s.Record(), [&](const char* name, const auto& field) {
            slot[name] = field;
            // Right after the path: what build takes of the slot comes first.
            if (std::string_view(name) == "dataPath") slot["grid"] = GridJson(s);
            // What the recording was before it was converted, beside it.
            if (std::string_view(name) == "previousPath")
                slot["originalFormat"] = v.originalFormat ? Json(*v.originalFormat) : Json(nullptr);
        });
        // A flag, spelt as every flag info prints (the field keeps its place).
        slot["ownsDataFile"] = s.ownsDataFile == 1;
        slot["present"] = v.present;
        array.push_back(std::move(slot));
    }
    return array;
}

void AddLength(Json& object, const CPlayedLength& length, std::int32_t beatLength)
{
    object["playedBeats"] = length.beats ? Json(*length.beats) : Json(nullptr);
    object["playedSeconds"] = length.beats ? Json(length.Seconds(beatLength)) : Json(nullptr);
}

// The WAV files of inline fragments' frames, by fragment id.
using FramesFiles = std::map<std::int32_t, std::string>;

// The first beat as build counts it: in the grid that the slot's marks give.
// That grid begins within its first beat, so a grid that begins a beat or
// more into the recording (which the editor never makes) counts those beats.
std::int32_t GridBeat(const CFragment& f, const CSample& source)
{
    return f.firstBeat + (source.framesPerBeat > 0 ? source.firstFrame / source.framesPerBeat : 0);
}

Json ProjectJson(const std::string& path, const CProject& project, bool opened, const FramesFiles& frames)
{
    const std::int32_t beatLength = project.BeatLength();
    Json fragments = Json::array();
    for (int i = 0; i < project.fragments.Count(); ++i) {
        const CFragment& f = *project.fragments.At(i);
        const int slot = f.IsInline() ? -1 : project.slots.FindSlotByPath(f.sourcePath);
        const CSample* source = project.slots.Sample(slot);
        const auto file = frames.find(f.id);
        fragments.push_back({{"id", f.id},
                             {"lengthBeats", f.lengthBeats},
                             {"firstBeat", source ? GridBeat(f, *source) : f.firstBeat},
                             {"slot", source ? Json(slot) : Json(nullptr)},
                             {"wav", file != frames.end() ? Json(file->second) : Json(nullptr)},
                             {"sourcePath", f.sourcePath},
                             {"readable", Readable(f, opened)}});
    }
    const std::vector<CPlayedLength> lengths = PlayedLengths(project.patterns, beatLength);
    Json patterns = Json::array();
    for (std::size_t i = 0; i < project.patterns.patterns.size(); ++i) {
        const CPattern* p = project.patterns.patterns[i].get();
        Json flags = Json::array(), loopCounts = Json::array();
        for (int t = 0; t < kTrackCount; ++t) {
            // true where a loop starts: info spells every flag as a JSON boolean.
            Json track = Json::array();
            for (const std::int32_t flag : p->flags[std::size_t(t)])
                track.push_back(flag != 0);
            flags.push_back(std::move(track));
            loopCounts.push_back(p->loopCounts[std::size_t(t)]);
        }
        Json pattern = {{"groupNumber", p->groupNumber}, {"length", p->length}, {"beats", p->beats},
                        {"shownTrack", p->shownTrack},   {"flags", flags},      {"loopCounts", loopCounts}};
        AddLength(pattern, lengths[i], beatLength);
        patterns.push_back(pattern);
    }
    Json groups = Json::array();
    const CPatternList& list = project.patterns;
    for (std::int32_t g : GroupNumbers(list)) {
        Json indices = Json::array();
        for (int i = 0; i < list.Count(); ++i)
            if (list.patterns[std::size_t(i)]->groupNumber == g) indices.push_back(i);
        Json group = {{"groupNumber", g}, {"patterns", indices}};
        AddLength(group, GroupLength(list, lengths, g), beatLength);
        groups.push_back(group);
    }
    return {{"project", path},
            {"fragmentCounter", project.fragmentCounter},
            {"beatLength", beatLength},
            {"tempo", beatLength > 0 ? Json(BpmOf(beatLength)) : Json(nullptr)},
            {"slots", SlotsJson(ViewSlots(project))},
            {"fragments", fragments},
            {"barLength", list.barLength},
            {"currentPattern", list.currentPattern},
            {"patterns", patterns},
            {"groups", groups}};
}

std::string LengthText(const CPlayedLength& length, std::int32_t beatLength)
{
    if (!length.beats) return "longer than a WAV file can hold";
    return std::to_string(*length.beats) + (*length.beats == 1 ? " beat (" : " beats (") +
           Duration(length.Seconds(beatLength)) + ")";
}

void PrintText(std::ostream& out, const std::string& path, const CProject& project, bool opened)
{
    const std::int32_t beatLength = project.BeatLength();
    out << "Project: " << Printable(path) << '\n';
    if (beatLength == -1) {
        out << "Beat length: not set (no sample has a beat grid yet)\n";
    } else {
        out << "Beat length: " << beatLength << " frames (" << BpmText(beatLength) << " beats per minute)\n";
    }
    out << "Fragment counter: " << project.fragmentCounter << '\n';
    out << "Samples:\n";
    const SlotViews slots = ViewSlots(project);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        out << "  slot " << i << ": ";
        const CSample* s = slots[i].sample;
        if (!s) {
            out << "empty\n";
            continue;
        }
        std::string mark = slots[i].present ? "" : DataFileTrouble(s->dataPath);
        std::transform(mark.begin(), mark.end(), mark.begin(),
                       [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); });
        out << Printable(s->dataPath) << (mark.empty() ? "" : "  [" + mark + "]") << '\n';
        out << "    " << s->frameCount << " frames from byte " << s->dataOffset;
        if (s->HasGrid())
            out << "; " << s->beatCount << " beats of " << s->framesPerBeat << " frames from frame "
                << s->firstFrame;
        else
            out << "; no beat grid";
        out << '\n';
        if (s->ownsDataFile == 1) {
            out << "    " << (HasConvertedName(s->dataPath) ? "converted" : "re-timed") << " side file of "
                << Printable(s->previousPath);
            if (slots[i].originalFormat) out << " (" << *slots[i].originalFormat << ")";
            out << '\n';
        }
    }

    out << "Fragments: " << project.fragments.Count() << '\n';
    for (int i = 0; i < project.fragments.Count(); ++i) {
        const CFragment& f = *project.fragments.At(i);
        out << "  fragment " << f.id << ": " << f.lengthBeats << (f.lengthBeats == 1 ? " beat" : " beats");
        if (f.IsInline())
            out << ", inline";
        else
            out << ", from beat " << f.firstBeat << " of " << Printable(f.sourcePath);
        out << (Readable(f, opened) ? "" : "  [SOUND UNREADABLE]") << '\n';
    }
    const CPatternList& list = project.patterns;
    const std::vector<CPlayedLength> lengths = PlayedLengths(list, beatLength);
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
        if (beatLength > 0) out << "    plays " << LengthText(lengths[std::size_t(i)], beatLength) << '\n';
    }
    if (beatLength > 0) {
        out << "Groups:\n";
        for (std::int32_t g : GroupNumbers(list)) {
            out << "  group " << g << ": patterns";
            const char* separator = " ";
            for (int i = 0; i < list.Count(); ++i)
                if (list.patterns[std::size_t(i)]->groupNumber == g) {
                    out << separator << i;
                    separator = ", ";
                }
            out << "; plays " << LengthText(GroupLength(list, lengths, g), beatLength) << '\n';
        }
    }
}

const CWavFileTexts kFramesFileTexts = {kFragmentFramesCreateText, kFragmentFramesWriteText,
                                        kFragmentFramesWriteText, kFragmentFramesWriteText};

// Refuses to write frames over a file of the project, or over anything that
// is not a WAV file of our own layout (as one info wrote before is).
void CheckFramesTarget(const std::string& target, const CProject& project, const std::string& projectPath)
{
    bool taken = SameFile(target, projectPath);
    for (const auto& s : project.slots.slots)
        if (s) taken = taken || SameFile(target, s->dataPath) || SameFile(target, s->previousPath);
    const CFileStatus status = FileStatus(target);
    if (taken || (status.exists && !(status.regular && HasOwnWavLayout(target))))
        throw CRefusal(kFragmentFramesTakenText, RefusalKind::Plain, target);
}

// A folder of our own inside the frames folder, for files that are not yet
// in their place; it goes with whatever is left in it.
class CStagingFolder {
public:
    explicit CStagingFolder(const std::filesystem::path& folder)
    {
        std::string name = (folder / ".tamborillo-frames-XXXXXX").string();
        if (!mkdtemp(name.data()))
            throw CRefusal(kFragmentFramesCreateText, RefusalKind::WriteFailed,
                           folder.string() + ": " + SystemReason(errno) + "; nothing was written.");
        path = name;
    }
    ~CStagingFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    CStagingFolder(const CStagingFolder&) = delete;
    CStagingFolder& operator=(const CStagingFolder&) = delete;

    std::filesystem::path path;
};

// Frames do not belong in JSON: each inline fragment's go into a WAV file of
// the folder, named after the project and the fragment, which the
// description names by its full path so that it holds wherever it is kept.
// Every name is checked and every file written before any is put in its
// place, so that a refusal or a full disk part of the way leaves the folder as
// it was.
FramesFiles WriteInlineFrames(const CProject& project, const std::string& projectPath,
                              const std::string& folder)
{
    const std::string stem = std::filesystem::path(projectPath).stem().string();
    const std::filesystem::path absolute = std::filesystem::absolute(folder);
    std::vector<std::pair<const CFragment*, std::string>> targets;
    for (int i = 0; i < project.fragments.Count(); ++i) {
        const CFragment& f = *project.fragments.At(i);
        if (!f.IsInline()) continue;
        const std::string name = stem + ".fragment" + std::to_string(f.id) + ".wav";
        const std::string target = (absolute / name).lexically_normal().string();
        CheckFramesTarget(target, project, projectPath);
        targets.emplace_back(&f, target);
    }
    FramesFiles files;
    if (targets.empty()) return files;

    CStagingFolder staging(absolute);
    std::vector<std::string> staged;
    for (const auto& [f, target] : targets) {
        staged.push_back((staging.path / std::filesystem::path(target).filename()).string());
        try {
            CWavFileWriter file(staged.back(), kFramesFileTexts);
            file.Append(f->frames.data(), f->frames.size() / 2);
            file.Finish();
        } catch (const CRefusal& refusal) {
            // Said of the file the user asked for, not of our staging name.
            std::string detail = refusal.Detail();
            if (detail.starts_with(staged.back())) detail = target + detail.substr(staged.back().size());
            throw CRefusal(refusal.what(), refusal.Kind(), detail);
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        try {
            ReplaceFile(staged[i], targets[i].second);
        } catch (const CFileError& error) {
            throw CRefusal(kFragmentFramesCreateText, RefusalKind::WriteFailed,
                           targets[i].second + ": " + error.Reason());
        }
        files.emplace(targets[i].first->id, targets[i].second);
    }
    return files;
}

} // namespace

int InfoCommand(const CInfoRequest& request, CCliContext& context)
{
    // Info shows no sound: the file and its recordings are checked as opening
    // checks them, but frames are read only when --frames writes them out
    // (and then as opening reads them, so that it fails as opening would).
    const bool writesFrames = !request.framesFolder.empty(); // only with --json
    CProject project;
    CProjectSource source{request.projectPath, {}};
    const LoadOutcome outcome =
        LoadProject(project, source, context, writesFrames ? FragmentSound::Read : FragmentSound::Check);
    if (outcome == LoadOutcome::Refused) return 1;
    if (outcome == LoadOutcome::SampleDataUnreadable) {
        // A musician whose project no longer opens wants to know which
        // recordings to put back and what the project holds: everything the
        // file says is shown, the fragments whose sound cannot be read marked
        // so, and the command fails, as opening it would.
        // Its refusal has been told already.
        const CCliReport report(context.services, CCliReport::Refusals::Untold);
        if (!RunCommand(report, [&] {
                ReadWithoutSound(project, source, writesFrames ? FragmentSound::Skip : FragmentSound::None);
            }))
            return 1;
    }
    const bool opened = outcome == LoadOutcome::Loaded;
    if (request.json)
        PrintJson(context.out, ProjectJson(request.projectPath, project, opened,
                                           writesFrames ? WriteInlineFrames(project, request.projectPath,
                                                                            request.framesFolder)
                                                        : FramesFiles{}));
    else
        PrintText(context.out, request.projectPath, project, opened);
    return opened ? 0 : 1;
}
