// SPDX-License-Identifier: MIT
// The project reader on arbitrary bytes: every input is either loaded or
// refused, never a crash, a hang or a huge allocation. A loaded project is
// saved and read again, and each of its groups is mixed for a bounded length,
// so the sample data reads and the loops are reached too; the seeds name a real
// recording (see SeedSamplePath). A reader that passes over the sound must
// refuse what the full reader refuses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "sound/mixer.h"

namespace {

struct CFatal {};

// A fatal report unwinds instead of ending the process.
class CFuzzServices : public CAppServices {
public:
    void Warning(const char*, const char*) override {}
    void Fatal(const char*, const char*) override { throw CFatal{}; }
    bool Confirm(const char*, const char*) override { return false; }
};

// At most this much sound per group: enough to run through loops, little
// enough to keep every input fast.
constexpr std::int64_t kMaxMixedFrames = 1 << 18;
constexpr int kMaxBuffers = 64;

void MixGroups(CProject& project)
{
    const std::int32_t beatLength = project.BeatLength();
    if (beatLength < 1) return;
    const CAmplification automatic;
    std::vector<std::int16_t> buffer(std::size_t(beatLength) * 2);
    for (std::int32_t group = 1; group <= 9; ++group) {
        const auto patterns = project.patterns.Group(group);
        if (patterns.empty()) continue;
        CMixer mixer(automatic);
        mixer.BeginCollection();
        for (CPattern* p : patterns) {
            p->Rewind(0);
            mixer.AddSource(beatLength, p);
        }
        mixer.Start(beatLength, mixer.CollectedCount(), mixer.CollectedSources());
        for (std::int64_t mixed = 0, n = 0; n < kMaxBuffers && mixed < kMaxMixedFrames;
             ++n, mixed += beatLength) {
            mixer.MixNext(buffer.data());
            if (!mixer.IsPlaying()) break;
        }
    }
}

// How loading ended: loaded, or the kind of its refusal.
int OutcomeOf(CProject& project, std::span<const std::uint8_t> bytes, FragmentSound sound)
{
    try {
        project.Load(bytes, sound);
        return -1;
    } catch (const CRefusal& refusal) {
        return int(refusal.Kind());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzServices services;
    InstallAppServices(&services);
    SeedSamplePath();
    static CProject project;
    // Passing over the sound refuses exactly what reading it refuses.
    {
        static CProject read, checked;
        const std::span<const std::uint8_t> bytes(data, size);
        if (OutcomeOf(read, bytes, FragmentSound::Read) != OutcomeOf(checked, bytes, FragmentSound::Check))
            __builtin_trap();
    }
    try {
        project.Load(std::span<const std::uint8_t>(data, size));
        // A loaded project writes back what it read (the reader ignores bytes
        // after the patterns and raises a low counter), and that reads back
        // to the same bytes again.
        const auto saved = project.Save();
        if (saved.size() > size || !std::equal(saved.begin() + 4, saved.end(), data + 4)) __builtin_trap();
        static CProject again;
        again.Load(saved);
        if (again.Save() != saved) __builtin_trap();
        MixGroups(project);
    } catch (const CRefusal&) {
    } catch (const CFatal&) {
    }
    return 0;
}
