// SPDX-License-Identifier: MIT
// Mixing throughput and the cost of refilling one returned ring buffer, at a
// beat of 22 050 frames (120 beats per minute).
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "sound/sound_output.h"
#include "tests/support/recording_services.h"
#include "tests/support/scripted_device.h"

namespace {

constexpr int kBeat = 22050;

// An endless source of one beat of varied sound.
class CLoopSource : public CSoundSource {
public:
    explicit CLoopSource(int seed) : sound(std::size_t(kBeat) * 2)
    {
        std::uint32_t state = std::uint32_t(seed) * 7919u + 1;
        for (auto& s : sound) {
            state = state * 1664525u + 1013904223u;
            s = std::int16_t(state >> 16);
        }
    }
    int NextBuffer(const std::int16_t*& frames) override
    {
        frames = sound.data();
        return 1;
    }
    std::vector<std::int16_t> sound;
};

struct CRig {
    explicit CRig(int sourceCount)
    {
        InstallAppServices(&reports);
        device.recordFrames = false;
        device.latencyFrames = 882; // 20 ms, as on a desktop
        engine = std::make_unique<CSoundOutput>(
            device, [](std::function<void()> f) { f(); }, amp);
        for (int i = 0; i < sourceCount; ++i)
            sources.push_back(std::make_unique<CLoopSource>(i));
        engine->BeginCollection();
        for (auto& s : sources)
            engine->AddSource(kBeat, s.get());
        engine->PlayCollection();
    }
    ~CRig()
    {
        engine.reset();
        InstallAppServices(nullptr);
    }
    CRecordingServices reports;
    CScriptedDevice device;
    CAmplification amp;
    std::vector<std::unique_ptr<CLoopSource>> sources;
    std::unique_ptr<CSoundOutput> engine;
};

void BM_MixNext(benchmark::State& state)
{
    CRig rig(int(state.range(0)));
    for (auto _ : state) {
        rig.engine->MixNext();
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * kBeat, benchmark::Counter::kIsRate);
    state.counters["x realtime"] =
        benchmark::Counter(double(state.iterations()) * kBeat / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixNext)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMicrosecond);

// One returned buffer handled as the owner's loop handles it: unprepare, mix the
// next beat of three sources, prepare and queue.
void BM_OnBufferDone(benchmark::State& state)
{
    CRig rig(3);
    for (auto _ : state) {
        rig.device.FinishHead();
        rig.engine->OnBufferDone(rig.device.TakeNotice());
    }
}
BENCHMARK(BM_OnBufferDone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
