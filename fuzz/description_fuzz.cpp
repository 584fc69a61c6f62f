// SPDX-License-Identifier: MIT
// The description reader of tamborillo-cli build on arbitrary bytes: every
// input is either built or refused with the place it is about, never a crash,
// a hang or a huge allocation. The description's folder is a scratch folder of
// this process holding the recordings the seeds name (kick.wav, hats.wav,
// hit.wav), so imports, grids, re-timing into side files and inline fragments
// are all reached. A built project must save and load again as the editor
// would open it, and afterwards the folder must hold the recordings as they
// were and nothing else: build never writes over a file it names, and the side
// files of a build that is undone go again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "cli/project_description.h"
#include "fuzz/fuzz_folder.h"
#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"

namespace {

using Json = CDescriptionJson;

// A fatal report ends the build in the command too, but then only for want of
// memory, which the bounds below keep away; any other one is a fault.
class CFuzzServices : public CAppServices {
public:
    void Warning(const char*, const char*) override {}
    void Fatal(const char*, const char* text) override
    {
        std::fprintf(stderr, "fatal report: %s\n", text);
        std::abort();
    }
    bool Confirm(const char*, const char*) override { return false; }
};

struct CRecording {
    const char* name;
    std::uint32_t beats;
    std::uint32_t framesPerBeat;
};

// Two loops of four beats at two tempos, as in the README's example, and two
// beats for an inline fragment at the first one's beat length.
constexpr CRecording kRecordings[] = {{"kick.wav", 4, 400}, {"hats.wav", 4, 480}, {"hit.wav", 2, 400}};

// The description's folder, with the recordings in it; made once per process.
const CFuzzFolder& Folder()
{
    static const CFuzzFolder folder;
    return folder;
}

// What BuildProject makes of a path: a relative one taken from the folder.
std::filesystem::path Resolved(const std::string& text)
{
    const std::filesystem::path path(text);
    if (path.is_absolute()) return path.lexically_normal();
    return (Folder().path / path).lexically_normal();
}

// Build writes only beside the recordings a description names (their side
// files), so a description is built only when every string in it that could
// be a path names something inside the folder. The system ends a path at a
// NUL byte, which could leave a name outside it (or the name of a recording
// instead of its side file's), so those are not built either.
bool Confined(const Json& value)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.find('\0') != std::string::npos) return false;
        if (text.empty()) return true;
        const std::filesystem::path inside = Resolved(text).lexically_relative(Folder().path);
        return !inside.empty() && *inside.begin() != ".." && inside != ".";
    }
    if (value.is_structured())
        return std::all_of(value.begin(), value.end(), [](const Json& item) { return Confined(item); });
    return true;
}

// The reader's own bounds let a few bytes of description ask for gigabytes (a
// side file of 2 646 000-frame beats; as many patterns of a million beats as
// fit in the input), so values between the bounds the work here allows and
// the reader's are not built. Values past the reader's still are: refusing
// them is the reader's work.
bool Within(const Json& object, const char* key, std::int64_t cap, std::int64_t readerBound)
{
    if (!object.is_object()) return true;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return true;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() > std::uint64_t(readerBound) ||
               it->get<std::uint64_t>() <= std::uint64_t(cap);
    const auto n = it->get<std::int64_t>();
    return n <= cap || n > readerBound;
}

constexpr std::int64_t kBeatLengthCap = 1024;
constexpr std::int64_t kPatternBeatsCap = 1 << 16;
constexpr std::int64_t kReaderPatternBeats = std::int64_t(1) << 20;
constexpr std::size_t kItemsCap = 8; // fragments, patterns

bool Bounded(const Json& root)
{
    if (!Within(root, "beatLength", kBeatLengthCap, kMaxBeatLength)) return false;
    const auto items = [&](const char* key) -> const Json* {
        const auto it = root.find(key);
        return it != root.end() && it->is_array() ? &*it : nullptr;
    };
    if (const Json* fragments = items("fragments"); fragments && fragments->size() > kItemsCap) return false;
    const Json* patterns = items("patterns");
    if (!patterns) return true;
    if (patterns->size() > kItemsCap) return false;
    for (const Json& pattern : *patterns) {
        if (!Within(pattern, "length", kPatternBeatsCap, kReaderPatternBeats)) return false;
        for (const char* listKey : {"placements", "loops"}) {
            if (!pattern.is_object()) break;
            const auto list = pattern.find(listKey);
            if (list == pattern.end() || !list->is_array()) continue;
            for (const Json& item : *list)
                for (const char* beatKey : {"beat", "start", "end"})
                    if (!Within(item, beatKey, kPatternBeatsCap, kReaderPatternBeats)) return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the recordings into the folder and keeps their bytes, to find them
// there unchanged after every input.
const std::vector<std::vector<std::uint8_t>>& Recordings()
{
    static const auto recordings = [] {
        std::vector<std::vector<std::uint8_t>> made;
        for (const CRecording& r : kRecordings) {
            made.push_back(SeedSampleWav(r.beats, r.framesPerBeat));
            Folder().Write(r.name, made.back().data(), made.back().size());
        }
        return made;
    }();
    return recordings;
}

// Everything in the folder besides the recordings, as it was.
void CheckFolder()
{
    const auto& recordings = Recordings();
    std::size_t found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder().path)) {
        const std::string name = entry.path().filename().string();
        const auto known = std::find_if(std::begin(kRecordings), std::end(kRecordings),
                                        [&](const CRecording& r) { return name == r.name; });
        if (known == std::end(kRecordings)) {
            std::fprintf(stderr, "left in the folder: %s\n", name.c_str());
            __builtin_trap();
        }
        if (Bytes(entry.path()) != recordings[std::size_t(known - std::begin(kRecordings))]) {
            std::fprintf(stderr, "written over: %s\n", name.c_str());
            __builtin_trap();
        }
        ++found;
    }
    if (found != std::size(kRecordings)) __builtin_trap();
}

// As the command does when a build fails, and here after every build: the
// samples leave their slots, taking the side files their grids wrote.
void RemoveSamples(CProject& project)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        project.slots.RemoveSample(slot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzServices services;
    InstallAppServices(&services);
    Recordings();

    static const std::string kName = "description.json";
    Json description;
    try {
        description = ParseDescription(std::string(reinterpret_cast<const char*>(data), size), kName);
    } catch (const CRefusal& refusal) {
        // Every refusal names the file it is about, or for a key given twice
        // the place of the key.
        if (std::string(refusal.what()).find(": ") == std::string::npos) __builtin_trap();
        return 0;
    }
    if (!description.is_object()) __builtin_trap();
    if (!Confined(description) || !Bounded(description)) return 0;

    {
        CProject project;
        bool built = true;
        try {
            BuildProject(project, description, Folder().path.string());
        } catch (const CRefusal& refusal) {
            // Every refusal names the place in the description it is about.
            if (std::string(refusal.what()).find(": ") == std::string::npos) __builtin_trap();
            built = false;
        }
        if (built) {
            // A built project is one the editor could have made: it saves,
            // opens again, and saves to the same bytes.
            const std::vector<std::uint8_t> saved = project.Save();
            CProject again;
            try {
                again.Load(saved);
            } catch (const CRefusal& refusal) {
                std::fprintf(stderr, "the built project does not open: %s\n", refusal.FullText().c_str());
                __builtin_trap();
            }
            if (again.Save() != saved) __builtin_trap();
        }
        RemoveSamples(project);
    }
    CheckFolder();
    return 0;
}
