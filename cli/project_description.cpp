// SPDX-License-Identifier: MIT
#include "cli/project_description.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/fragment_commands.h"
#include "app/sample_commands.h"
#include "cli/cli_services.h"
#include "cli/detected_grid.h"
#include "cli/texts.h"
#include "model/project.h"
#include "model/retime_mode.h"
#include "platform/refusal.h"

namespace {

using Json = CDescriptionJson;

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The longest pattern a description may give. A million beats (days of
// sound) can only be a typo, and every beat costs ten numbers in memory.
constexpr std::int64_t kMaxPatternBeats = std::int64_t(1) << 20;

std::string Number(std::int64_t n)
{
    return std::to_string(n);
}

// A place in the description as the refusals name it: patterns[1].loops[0].count.
class CPlace {
public:
    CPlace() = default;
    CPlace Field(const std::string& name) const { return CPlace(text.empty() ? name : text + "." + name); }
    CPlace Item(std::size_t index) const { return CPlace(text + "[" + Number(std::int64_t(index)) + "]"); }
    const std::string& Text() const { return text; }

private:
    explicit CPlace(std::string placeText) : text(std::move(placeText)) {}
    std::string text;
};

[[noreturn]] void Refuse(const CPlace& place, const std::string& text)
{
    throw CRefusal(place.Text() + ": " + text);
}

// A loop start's flag, in either spelling that build takes.
constexpr const char* kFlagRule = "true where a loop starts, else false (or 1 and 0)";

constexpr std::size_t kShownLength = 40;

std::string Dumped(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value as the JSON library writes it, up to the first character past the
// budget: the library's own dump walks the whole value, and recursively, so a
// description of a million nested arrays would end the program.
void ShowInto(const Json& value, std::string& text, std::size_t budget)
{
    if (!value.is_structured()) {
        text += Dumped(value);
        return;
    }
    text += value.is_array() ? '[' : '{';
    for (auto it = value.begin(); it != value.end() && text.size() <= budget; ++it) {
        if (it != value.begin()) text += ',';
        if (value.is_object()) text += Dumped(it.key()) + ':';
        ShowInto(*it, text, budget);
    }
    text += value.is_array() ? ']' : '}';
}

// A value as a refusal shows it: short, whatever it holds.
std::string Shown(const Json& value)
{
    std::string text;
    ShowInto(value, text, kShownLength);
    if (text.size() > kShownLength) text = text.substr(0, kShownLength - 3) + "...";
    return text;
}

[[noreturn]] void RefuseValue(const CPlace& place, const std::string& rule, const Json& value)
{
    Refuse(place, FillText(kDescriptionRuleText, {rule, Shown(value)}));
}

// A refusal of one of the editor's commands (or of a model operation run as
// one) stops the build: its text follows the place in the description, with
// its detail (the file and the system's reason) in brackets on the same line.
class CPlaceReport final : public CCommandReport {
public:
    explicit CPlaceReport(const CPlace& at) : place(at) {}

    void Refused(const CRefusal& refusal) const override
    {
        Refuse(place, refusal.what() + (refusal.Detail().empty() ? "" : " (" + refusal.Detail() + ")"));
    }
    void NoMemory(const char*) const override { throw std::bad_alloc(); }

private:
    const CPlace& place;
};

// Runs a model operation as a command whose refusal stops the build there;
// gives what the operation gives.
template <typename Step> auto At(const CPlace& place, Step&& step)
{
    using Result = decltype(step());
    if constexpr (std::is_void_v<Result>) {
        RunCommand(CPlaceReport(place), std::forward<Step>(step));
    } else {
        std::optional<Result> result;
        // The report throws: the result is there whenever the command returns.
        RunCommand(CPlaceReport(place), [&] { result.emplace(step()); });
        return std::move(*result);
    }
}

// What an object of the description may hold: the fields build takes, and
// those that info prints for reading only (facts that follow from the rest,
// such as a tempo or whether a file is there), which build passes over.
struct CFieldSet {
    const char* what;
    std::vector<const char*> taken;
    std::vector<const char*> shownOnly;
};

const CFieldSet kDescriptionFields = {"a description",
                                      {"beatLength", "keepPitch", "fragmentCounter", "slots", "fragments",
                                       "patterns", "barLength", "currentPattern"},
                                      {"project", "tempo", "groups"}};
// Info prints every stored field of a sample, and beside the previous path
// the format a converted recording had; build takes the path alone.
std::vector<const char*> SlotFieldsShownOnly()
{
    std::vector<const char*> names;
    const CSampleRecord fields;
    VisitSampleFields(fields, [&](const char* name, const auto&) {
        if (std::string_view(name) != "dataPath") names.push_back(name);
        if (std::string_view(name) == "previousPath") names.push_back("originalFormat");
    });
    names.push_back("present");
    return names;
}

const CFieldSet kSlotFields = {"a slot", {"dataPath", "grid"}, SlotFieldsShownOnly()};
const CFieldSet kGridFields = {"a grid", {"marks", "beats", "detect"}, {}};
const CFieldSet kFragmentFields = {"a fragment",
                                   {"id", "slot", "firstBeat", "lengthBeats", "wav", "reversed", "inverted"},
                                   {"sourcePath", "readable"}};
const CFieldSet kPatternFields = {
    "a pattern",
    {"groupNumber", "length", "beats", "placements", "flags", "loopCounts", "loops", "shownTrack"},
    {"playedBeats", "playedSeconds"}};
const CFieldSet kPlacementFields = {"a placement", {"beat", "id"}, {}};
const CFieldSet kLoopFields = {"a loop", {"track", "start", "end", "count"}, {}};

// Refuses anything but an object of the set's fields.
void CheckObject(const Json& value, const CPlace& place, const CFieldSet& fields)
{
    if (!value.is_object()) RefuseValue(place, kDescriptionObjectRule, value);
    for (const auto& item : value.items()) {
        const auto named = [&](const char* name) { return item.key() == name; };
        if (std::any_of(fields.taken.begin(), fields.taken.end(), named) ||
            std::any_of(fields.shownOnly.begin(), fields.shownOnly.end(), named))
            continue;
        std::string names;
        for (const char* name : fields.taken)
            names += (names.empty() ? "" : ", ") + std::string(name);
        Refuse(place.Field(item.key()), FillText(kDescriptionUnknownFieldText, {fields.what, names}));
    }
}

// The field's value, or null when it is not given (null counts as not given).
const Json* Find(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json& Need(const Json& object, const CPlace& place, const char* key, const char* what)
{
    const Json* value = Find(object, key);
    if (!value) Refuse(place.Field(key), FillText(kDescriptionMissingText, {what}));
    return *value;
}

std::int32_t Whole(const Json& value, const CPlace& place, std::int64_t low, std::int64_t high,
                   const std::string& rule)
{
    if (!value.is_number_integer()) RefuseValue(place, kDescriptionWholeRule, value);
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(kInt32Max))
        RefuseValue(place, rule, value);
    const auto number = value.get<std::int64_t>();
    if (number < low || number > high) RefuseValue(place, rule, value);
    return std::int32_t(number);
}

const Json& ArrayAt(const Json& value, const CPlace& place)
{
    if (!value.is_array()) RefuseValue(place, kDescriptionArrayRule, value);
    return value;
}

// A flag as info prints it, true or false, or as descriptions written before
// info spelt flags so, 1 or 0.
bool FlagValue(const Json& value, const CPlace& place, const char* rule)
{
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer() && (value == 0 || value == 1)) return value == 1;
    RefuseValue(place, rule, value);
}

bool Flag(const Json& object, const CPlace& place, const char* key)
{
    const Json* value = Find(object, key);
    return value && FlagValue(*value, place.Field(key), kDescriptionBooleanRule);
}

// A path as the project will hold it: one relative to the description's
// folder made whole; an absolute one as given, byte for byte.
std::string PathAt(const Json& value, const CPlace& place, const std::string& folder)
{
    // A NUL would end the path early for the system: "kick.wav\u0000" is
    // refused, not read as kick.wav.
    if (!value.is_string() || value.get<std::string>().empty() ||
        value.get<std::string>().find('\0') != std::string::npos)
        RefuseValue(place, kDescriptionPathRule, value);
    const std::filesystem::path path(value.get<std::string>());
    if (path.is_absolute()) return path.string();
    return (std::filesystem::path(folder) / path).lexically_normal().string();
}

std::string BeatRule()
{
    return FillText(kDescriptionBeatRule, {Number(kMaxPatternBeats - 1)});
}

void CheckPatternLength(std::size_t beats, const CPlace& place)
{
    if (beats > std::size_t(kMaxPatternBeats))
        Refuse(place,
               FillText(kDescriptionTooLongText, {Number(kMaxPatternBeats), Number(std::int64_t(beats))}));
}

// A pattern's loop marks and shown tracks, read and checked before the
// pattern is made.
struct CLoopEnd {
    int track;
    std::int32_t beat;
    std::int32_t count;
};

struct CPatternMarks {
    std::vector<std::pair<int, std::int32_t>> flags; // (track, beat)
    std::vector<CLoopEnd> loopEnds;
    std::set<std::pair<int, std::int32_t>> endsTaken;
    std::vector<std::int32_t> shownTrack;
    std::int64_t needed = 0; // beats the marks reach

    void AddFlag(int track, std::int32_t beat)
    {
        flags.emplace_back(track, beat);
        needed = std::max(needed, std::int64_t(beat) + 1);
    }
    void AddLoopEnd(int track, std::int32_t beat, std::int32_t count, const CPlace& place)
    {
        if (!endsTaken.emplace(track, beat).second)
            Refuse(place, FillText(kDescriptionLoopEndTwiceText, {Number(track), Number(beat)}));
        loopEnds.push_back({track, beat, count});
        needed = std::max(needed, std::int64_t(beat) + 1);
    }
};

// Calls mark for every entry other than 0 of an array of four tracks' arrays
// (info's flags and loopCounts), each entry read by entryOf.
template <typename Entry, typename Mark>
void ReadTrackArrays(const Json& value, const CPlace& place, Entry&& entryOf, Mark&& mark)
{
    const Json& tracks = ArrayAt(value, place);
    if (tracks.size() > std::size_t(kTrackCount))
        Refuse(place, FillText(kDescriptionTooManyTracksText, {Number(std::int64_t(tracks.size()))}));
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const CPlace trackPlace = place.Item(t);
        const Json& entries = ArrayAt(tracks[t], trackPlace);
        CheckPatternLength(entries.size(), trackPlace);
        for (std::size_t b = 0; b < entries.size(); ++b)
            if (const std::int32_t v = entryOf(entries[b], trackPlace.Item(b)))
                mark(int(t), std::int32_t(b), v, trackPlace.Item(b));
    }
}

class CBuilder {
public:
    CBuilder(CProject& target, std::string descriptionFolder)
        : project(target), folder(std::move(descriptionFolder))
    {
    }

    void Build(const Json& root);

    std::vector<std::string> files; // every file the description names

private:
    void ReadSlot(int slot, const Json& value, const CPlace& place);
    void ReadFragment(const Json& value, const CPlace& place, std::size_t index);
    std::unique_ptr<CFragment> Cut(const Json& value, const CPlace& place, const Json& slotValue);
    std::unique_ptr<CFragment> Inline(const Json& value, const CPlace& place, const Json& wavValue);
    void CountSound(std::int64_t beats, const CPlace& place);
    std::unique_ptr<CPattern> ReadPattern(const Json& value, const CPlace& place);
    std::int64_t ReadBeats(const Json& value, const CPlace& place,
                           std::vector<std::pair<std::int32_t, std::int32_t>>& starts) const;
    std::int64_t ReadPlacements(const Json& value, const CPlace& place,
                                std::vector<std::pair<std::int32_t, std::int32_t>>& starts) const;
    CPatternMarks ReadMarks(const Json& value, const CPlace& place) const;
    const CFragment& FragmentOf(std::int32_t id, const CPlace& place) const;

    CProject& project;
    std::string folder;
    std::map<std::int32_t, std::size_t> fragmentIndex; // id -> index in the description
    std::uint64_t fragmentFrames = 0;
};

void CBuilder::Build(const Json& root)
{
    const CPlace top;
    CheckObject(root, top, kDescriptionFields);
    if (const Json* value = Find(root, "beatLength")) {
        const CPlace place = top.Field("beatLength");
        const std::string rule = FillText(kDescriptionBeatLengthRule, {Number(kMaxBeatLength)});
        const std::int32_t beatLength = Whole(*value, place, -1, kMaxBeatLength, rule);
        if (beatLength == 0) RefuseValue(place, rule, *value);
        // Set before any grid, so that every grid of another beat length is
        // re-timed to it, as the editor re-times a recording brought into a
        // project that has its beat length.
        project.slots.beatLength = beatLength;
    }
    // The editor's preference, for every grid of another beat length.
    if (Flag(root, top, "keepPitch")) project.slots.retimer = RetimerFor(RetimeMode::KeepPitch);
    std::int32_t counter = 0;
    if (const Json* value = Find(root, "fragmentCounter"))
        counter = Whole(*value, top.Field("fragmentCounter"), 0, kInt32Max, kDescriptionCounterRule);
    if (const Json* value = Find(root, "barLength"))
        project.patterns.barLength = Whole(*value, top.Field("barLength"), 2, 5, kDescriptionBarLengthRule);

    if (const Json* value = Find(root, "slots")) {
        const CPlace place = top.Field("slots");
        const Json& slots = ArrayAt(*value, place);
        if (slots.size() > std::size_t(kSlotCount))
            Refuse(place, FillText(kDescriptionTooManySlotsText, {Number(std::int64_t(slots.size()))}));
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].is_null()) ReadSlot(int(i), slots[i], place.Item(i));
    }
    if (const Json* value = Find(root, "fragments")) {
        const CPlace place = top.Field("fragments");
        const Json& fragments = ArrayAt(*value, place);
        for (std::size_t i = 0; i < fragments.size(); ++i)
            ReadFragment(fragments[i], place.Item(i), i);
    }
    if (const Json* value = Find(root, "patterns")) {
        const CPlace place = top.Field("patterns");
        const Json& items = ArrayAt(*value, place);
        std::vector<std::unique_ptr<CPattern>> patterns;
        for (std::size_t i = 0; i < items.size(); ++i)
            patterns.push_back(ReadPattern(items[i], place.Item(i)));
        // None is the one empty pattern a project always has.
        if (!patterns.empty()) project.patterns.patterns = std::move(patterns);
    }
    if (const Json* value = Find(root, "currentPattern")) {
        const std::int32_t last = project.patterns.Count() - 1;
        project.patterns.currentPattern = Whole(*value, top.Field("currentPattern"), 0, last,
                                                FillText(kDescriptionCurrentPatternRule, {Number(last)}));
    }
    // Never below an id given, as when a project file is read.
    for (const auto& [id, index] : fragmentIndex)
        counter = std::max(counter, id);
    project.fragmentCounter = counter;
}

void CBuilder::ReadSlot(int slot, const Json& value, const CPlace& place)
{
    CheckObject(value, place, kSlotFields);
    const CPlace pathPlace = place.Field("dataPath");
    const std::string path = PathAt(Need(value, place, "dataPath", "a slot"), pathPlace, folder);
    files.push_back(path);
    const Json* grid = Find(value, "grid");
    std::int32_t start = 0, end = 0, beats = 0;
    const CPlace gridPlace = place.Field("grid");
    if (grid) CheckObject(*grid, gridPlace, kGridFields);
    const Json* detect = grid ? Find(*grid, "detect") : nullptr;
    if (detect) {
        // The marks come from the beats detection finds, after the import.
        if (Find(*grid, "marks") || Find(*grid, "beats")) Refuse(gridPlace, kGridDetectOrMarksText);
        beats = Whole(*detect, gridPlace.Field("detect"), 1, kInt32Max, kDescriptionAtLeastOneRule);
    } else if (grid) {
        const Json& marks = Need(*grid, gridPlace, "marks", "a grid");
        const CPlace marksPlace = gridPlace.Field("marks");
        if (!marks.is_array() || marks.size() != 2) RefuseValue(marksPlace, kDescriptionMarksRule, marks);
        start = Whole(marks[0], marksPlace.Item(0), 0, kInt32Max, kDescriptionFrameRule);
        end = Whole(marks[1], marksPlace.Item(1), 0, kInt32Max, kDescriptionFrameRule);
        beats = Whole(Need(*grid, gridPlace, "beats", "a grid"), gridPlace.Field("beats"), 1, kInt32Max,
                      kDescriptionAtLeastOneRule);
    }
    ImportSample(project, slot, path, CPlaceReport(pathPlace));
    if (detect) {
        const CBeatMarks found =
            At(gridPlace.Field("detect"), [&] { return DetectedGrid(*project.slots.Sample(slot), beats); });
        start = std::int32_t(found.start), end = std::int32_t(found.end);
    }
    if (grid) ApplyGrid(project, slot, start, end, beats, CPlaceReport(gridPlace));
}

void CBuilder::ReadFragment(const Json& value, const CPlace& place, std::size_t index)
{
    CheckObject(value, place, kFragmentFields);
    const CPlace idPlace = place.Field("id");
    const std::int32_t id =
        Whole(Need(value, place, "id", "a fragment"), idPlace, 1, kInt32Max, kDescriptionIdRule);
    if (const auto taken = fragmentIndex.find(id); taken != fragmentIndex.end())
        Refuse(idPlace, FillText(kDescriptionIdTakenText, {Number(std::int64_t(taken->second)), Number(id)}));
    const bool reversed = Flag(value, place, "reversed");
    const bool inverted = Flag(value, place, "inverted");
    const Json* slot = Find(value, "slot");
    const Json* wav = Find(value, "wav");
    if (!slot == !wav) Refuse(place, kDescriptionSourceText);
    if (project.BeatLength() < 1) Refuse(place, kDescriptionNoBeatLengthText);

    std::unique_ptr<CFragment> fragment = slot ? Cut(value, place, *slot) : Inline(value, place, *wav);
    // As the editor's reverse and invert buttons do: an inline copy.
    if (reversed) fragment = At(place, [&] { return project.fragments.ReversedCopy(*fragment); });
    if (inverted) fragment = At(place, [&] { return project.fragments.InvertedCopy(*fragment); });
    fragment->id = id; // the description's, not the next one the project would issue
    fragmentIndex.emplace(id, index);
    project.fragments.Append(std::move(fragment));
}

// A project file holding more sound than this cannot be opened again.
void CBuilder::CountSound(std::int64_t beats, const CPlace& place)
{
    fragmentFrames += std::uint64_t(beats) * std::uint64_t(project.BeatLength());
    if (fragmentFrames > kMaxFragmentFrames) Refuse(place, kDescriptionTooMuchSoundText);
}

std::unique_ptr<CFragment> CBuilder::Cut(const Json& value, const CPlace& place, const Json& slotValue)
{
    const CPlace slotPlace = place.Field("slot");
    const int slot = Whole(slotValue, slotPlace, 0, kSlotCount - 1, kDescriptionSlotRule);
    const std::int32_t first = Whole(Need(value, place, "firstBeat", "a fragment cut from a slot"),
                                     place.Field("firstBeat"), 0, kInt32Max, kDescriptionFirstBeatRule);
    const std::int32_t length = Whole(Need(value, place, "lengthBeats", "a fragment cut from a slot"),
                                      place.Field("lengthBeats"), 1, kInt32Max, kDescriptionAtLeastOneRule);
    const CSample* sample = project.slots.Sample(slot);
    if (!sample) Refuse(slotPlace, FillText(kDescriptionSlotEmptyText, {Number(slot)}));
    if (!sample->HasGrid()) Refuse(slotPlace, FillText(kDescriptionSlotNoGridText, {Number(slot)}));
    const std::int64_t end = std::int64_t(first) + length;
    if (end > sample->beatCount)
        Refuse(place, FillText(kDescriptionPastSampleText,
                               {Number(first), Number(end - 1), Number(slot), Number(sample->beatCount)}));
    CountSound(length, place);
    return CutNewFragment(project, slot, first, first + length, CPlaceReport(place));
}

std::unique_ptr<CFragment> CBuilder::Inline(const Json& value, const CPlace& place, const Json& wavValue)
{
    const CPlace wavPlace = place.Field("wav");
    const std::string path = PathAt(wavValue, wavPlace, folder);
    if (const Json* first = Find(value, "firstBeat"))
        Whole(*first, place.Field("firstBeat"), -1, -1, kDescriptionInlineFirstBeatRule);
    const Json* lengthValue = Find(value, "lengthBeats");
    const std::int32_t givenLength = lengthValue ? Whole(*lengthValue, place.Field("lengthBeats"), 1,
                                                         kInt32Max, kDescriptionAtLeastOneRule)
                                                 : 0;
    files.push_back(path);

    // The editor's import takes the file or refuses it as it would for a
    // slot; its frames are then read as whole beats of the project's.
    CProject scratch;
    // A recording in another format is converted for the read into a side
    // file, which goes with the scratch project.
    const auto removal = [](CProject* p) { p->slots.RemoveSample(0); };
    const std::unique_ptr<CProject, decltype(removal)> removeAfter(&scratch, removal);
    ImportSample(scratch, 0, path, CPlaceReport(wavPlace));
    CSample& sample = *scratch.slots.Sample(0);
    const std::int32_t beatLength = project.BeatLength();
    if (sample.frameCount % beatLength != 0)
        Refuse(wavPlace, FillText(kDescriptionNotWholeBeatsText,
                                  {path, Number(sample.frameCount), Number(beatLength)}));
    const std::int32_t beats = sample.frameCount / beatLength;
    if (lengthValue && givenLength != beats)
        RefuseValue(place.Field("lengthBeats"), FillText(kDescriptionInlineLengthRule, {Number(beats)}),
                    *lengthValue);
    CountSound(beats, place);
    auto fragment = std::make_unique<CFragment>();
    fragment->lengthBeats = beats;
    fragment->frames.resize(std::size_t(sample.frameCount) * 2);
    sample.SetGrid(beatLength, 0);
    At(wavPlace, [&] { sample.ReadBeatsOrRefuse(0, beats, fragment->frames.data()); });
    return fragment;
}

const CFragment& CBuilder::FragmentOf(std::int32_t id, const CPlace& place) const
{
    const CFragment* fragment = project.fragments.FindById(id);
    if (!fragment) Refuse(place, FillText(kDescriptionNoSuchFragmentText, {Number(id)}));
    return *fragment;
}

// Info's form: an entry per beat, +id where a fragment starts and -id for
// each further beat of it. Returns the beats it covers.
std::int64_t CBuilder::ReadBeats(const Json& value, const CPlace& place,
                                 std::vector<std::pair<std::int32_t, std::int32_t>>& starts) const
{
    const Json& entries = ArrayAt(value, place);
    CheckPatternLength(entries.size(), place);
    std::vector<std::int32_t> ids(entries.size());
    for (std::size_t b = 0; b < ids.size(); ++b)
        ids[b] = Whole(entries[b], place.Item(b), -kInt32Max, kInt32Max, kDescriptionBeatEntryRule);
    for (std::size_t b = 0; b < ids.size();) {
        const std::int32_t e = ids[b];
        if (e == 0) {
            ++b;
            continue;
        }
        if (e < 0) Refuse(place.Item(b), FillText(kDescriptionOrphanText, {Number(-std::int64_t(e))}));
        const CFragment& fragment = FragmentOf(e, place.Item(b));
        const std::string length = Number(fragment.lengthBeats);
        for (std::int32_t k = 1; k < fragment.lengthBeats; ++k) {
            if (b + std::size_t(k) >= ids.size())
                Refuse(place.Item(b), FillText(kDescriptionCutShortText, {Number(e), length}));
            if (const std::int32_t next = ids[b + std::size_t(k)]; next != -e)
                Refuse(place.Item(b + std::size_t(k)),
                       FillText(kDescriptionContinuationText, {Number(e), length, Number(next)}));
        }
        starts.emplace_back(std::int32_t(b), e);
        b += std::size_t(fragment.lengthBeats);
    }
    return std::int64_t(ids.size());
}

// The hand-written form: which fragment starts at which beat. Fragments may
// not overlap, where the editor's drop would silently take the one below
// away. Returns the beats they reach.
std::int64_t CBuilder::ReadPlacements(const Json& value, const CPlace& place,
                                      std::vector<std::pair<std::int32_t, std::int32_t>>& starts) const
{
    const Json& items = ArrayAt(value, place);
    struct CCovered {
        std::int64_t end;
        std::size_t index;
    };
    std::map<std::int32_t, CCovered> covered; // by first beat
    std::int64_t needed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CPlace at = place.Item(i);
        CheckObject(items[i], at, kPlacementFields);
        const std::int32_t beat = Whole(Need(items[i], at, "beat", "a placement"), at.Field("beat"), 0,
                                        kMaxPatternBeats - 1, BeatRule());
        const std::int32_t id =
            Whole(Need(items[i], at, "id", "a placement"), at.Field("id"), 1, kInt32Max, kDescriptionIdRule);
        const std::int64_t end = std::int64_t(beat) + FragmentOf(id, at.Field("id")).lengthBeats;
        CheckPatternLength(std::size_t(end), at);
        auto next = covered.lower_bound(beat);
        const auto overlap = [&](const std::pair<const std::int32_t, CCovered>& other) {
            Refuse(at, FillText(kDescriptionOverlapText,
                                {Number(id), Number(beat), Number(std::int64_t(other.second.index)),
                                 Number(other.first), Number(other.second.end - 1)}));
        };
        if (next != covered.end() && next->first < end) overlap(*next);
        if (next != covered.begin() && std::prev(next)->second.end > beat) overlap(*std::prev(next));
        covered.emplace(beat, CCovered{end, i});
        starts.emplace_back(beat, id);
        needed = std::max(needed, end);
    }
    return needed;
}

CPatternMarks CBuilder::ReadMarks(const Json& value, const CPlace& place) const
{
    CPatternMarks marks;
    if (const Json* flags = Find(value, "flags"))
        ReadTrackArrays(
            *flags, place.Field("flags"),
            [](const Json& entry, const CPlace& at) { return std::int32_t(FlagValue(entry, at, kFlagRule)); },
            [&](int track, std::int32_t beat, std::int32_t, const CPlace&) { marks.AddFlag(track, beat); });
    if (const Json* counts = Find(value, "loopCounts"))
        ReadTrackArrays(
            *counts, place.Field("loopCounts"),
            [](const Json& entry, const CPlace& at) {
                return Whole(entry, at, 0, 9, kDescriptionLoopEntryRule);
            },
            [&](int track, std::int32_t beat, std::int32_t count, const CPlace& at) {
                marks.AddLoopEnd(track, beat, count, at);
            });
    if (const Json* loops = Find(value, "loops")) {
        const CPlace loopsPlace = place.Field("loops");
        const Json& items = ArrayAt(*loops, loopsPlace);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const CPlace at = loopsPlace.Item(i);
            CheckObject(items[i], at, kLoopFields);
            const int track = Whole(Need(items[i], at, "track", "a loop"), at.Field("track"), 0,
                                    kTrackCount - 1, kDescriptionTrackRule);
            const std::int32_t end = Whole(Need(items[i], at, "end", "a loop"), at.Field("end"), 0,
                                           kMaxPatternBeats - 1, BeatRule());
            const std::int32_t count = Whole(Need(items[i], at, "count", "a loop"), at.Field("count"), 1, 9,
                                             kDescriptionLoopCountRule);
            if (const Json* startValue = Find(items[i], "start")) {
                const std::int32_t start =
                    Whole(*startValue, at.Field("start"), 0, kMaxPatternBeats - 1, BeatRule());
                if (start > end)
                    Refuse(at.Field("start"),
                           FillText(kDescriptionStartAfterEndText, {Number(end), Number(start)}));
                marks.AddFlag(track, start);
            }
            marks.AddLoopEnd(track, end, count, at);
        }
    }
    if (const Json* shown = Find(value, "shownTrack")) {
        const CPlace shownPlace = place.Field("shownTrack");
        const Json& entries = ArrayAt(*shown, shownPlace);
        CheckPatternLength(entries.size(), shownPlace);
        for (std::size_t b = 0; b < entries.size(); ++b) {
            marks.shownTrack.push_back(
                Whole(entries[b], shownPlace.Item(b), 0, kTrackCount - 1, kDescriptionTrackRule));
            if (marks.shownTrack.back() != 0) marks.needed = std::max(marks.needed, std::int64_t(b) + 1);
        }
    }
    return marks;
}

std::unique_ptr<CPattern> CBuilder::ReadPattern(const Json& value, const CPlace& place)
{
    CheckObject(value, place, kPatternFields);
    auto pattern = std::make_unique<CPattern>(project);
    if (const Json* group = Find(value, "groupNumber"))
        pattern->groupNumber = Whole(*group, place.Field("groupNumber"), 1, 9, kDescriptionGroupRule);
    const Json* beats = Find(value, "beats");
    const Json* placements = Find(value, "placements");
    if (beats && placements) Refuse(place, kDescriptionBeatsTwiceText);
    std::vector<std::pair<std::int32_t, std::int32_t>> starts; // (beat, id)
    std::int64_t needed = 0;
    if (beats) needed = ReadBeats(*beats, place.Field("beats"), starts);
    if (placements) needed = ReadPlacements(*placements, place.Field("placements"), starts);
    const CPatternMarks marks = ReadMarks(value, place);
    needed = std::max(needed, marks.needed);

    std::int64_t length = needed;
    if (const Json* given = Find(value, "length")) {
        const CPlace lengthPlace = place.Field("length");
        length = Whole(*given, lengthPlace, 0, kMaxPatternBeats,
                       FillText(kDescriptionPatternLengthRule, {Number(kMaxPatternBeats)}));
        if (length < needed)
            Refuse(lengthPlace, FillText(kDescriptionTooShortText, {Number(needed), Number(length)}));
    }

    pattern->Grow(std::int32_t(length));
    for (const auto& [beat, id] : starts)
        pattern->PlaceFragment(beat, id);
    for (const auto& [track, beat] : marks.flags)
        pattern->SetFlag(beat, track);
    for (const CLoopEnd& end : marks.loopEnds)
        pattern->SetLoop(end.beat, end.track, end.count);
    for (std::size_t b = 0; b < marks.shownTrack.size() && b < std::size_t(length); ++b)
        pattern->shownTrack[b] = marks.shownTrack[b];
    return pattern;
}

} // namespace

namespace {

// The objects of a description have a few fields each; the parser finds a
// key in linear time, so an object of very many keys is refused unread.
constexpr std::size_t kMostKeys = 64;

// Walks the text once before it is parsed, for what the parser would not say:
// a key given twice in one object (the parser silently keeps the last), and an
// object of more keys than any description object has. The parser's own
// report of keys (its callback) walks every array anew at each object's end,
// so a description of many fragments would take time with their square.
class CKeyCheck : public nlohmann::json_sax<Json> {
public:
    bool null() override { return Element(); }
    bool boolean(bool) override { return Element(); }
    bool number_integer(number_integer_t) override { return Element(); }
    bool number_unsigned(number_unsigned_t) override { return Element(); }
    bool number_float(number_float_t, const string_t&) override { return Element(); }
    bool string(string_t&) override { return Element(); }
    bool binary(binary_t&) override { return Element(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& key) override
    {
        CLevel& level = levels.back();
        if (!level.keys.insert(key).second) Refuse(PlaceOf(key), kDescriptionKeyTwiceText);
        if (level.keys.size() > kMostKeys)
            Refuse(PlaceOf(key), FillText(kDescriptionTooManyKeysText, {Number(std::int64_t(kMostKeys))}));
        level.key = key;
        return true;
    }
    // The parser says what is wrong when it parses the text for itself.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    struct CLevel {
        bool array = false;
        std::size_t items = 0;
        std::string key;
        std::set<std::string> keys;
    };

    bool Element()
    {
        if (!levels.empty() && levels.back().array) ++levels.back().items;
        return true;
    }
    bool Open(bool array)
    {
        Element();
        levels.emplace_back().array = array;
        return true;
    }
    bool Close()
    {
        levels.pop_back();
        return true;
    }
    CPlace PlaceOf(const std::string& key) const
    {
        CPlace place;
        for (std::size_t i = 0; i + 1 < levels.size(); ++i)
            place = levels[i].array ? place.Item(levels[i].items - 1) : place.Field(levels[i].key);
        return place.Field(key);
    }

    std::vector<CLevel> levels;
};

} // namespace

CDescriptionJson ParseDescription(const std::string& text, const std::string& name)
{
    Json description;
    try {
        CKeyCheck check;
        Json::sax_parse(text, &check);
        description = Json::parse(text);
    } catch (const Json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ...",
        // or for a number too large for a double (1e999), which is valid JSON,
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'".
        std::string words = error.what();
        static const std::string kAt = "parse error at ";
        if (const auto at = words.find(kAt); at != std::string::npos)
            words.erase(0, at + kAt.size());
        else if (const auto bracket = words.find("] "); bracket != std::string::npos)
            words.erase(0, bracket + 2);
        throw CRefusal(name + ": " + words);
    }
    if (!description.is_object()) throw CRefusal(name + ": " + kDescriptionNotObjectText);
    return description;
}

std::vector<std::string> BuildProject(CProject& project, const CDescriptionJson& description,
                                      const std::string& folder)
{
    CBuilder builder(project, folder);
    builder.Build(description);
    return builder.files;
}
