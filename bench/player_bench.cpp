// SPDX-License-Identifier: MIT
// Unloading the player library while it plays, as a game does when it quits
// in the middle of its music. Needs a sound server to play into; without one
// the benchmark says so and measures nothing.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/project_commands.h"
#include "model/project.h"

namespace {

std::string WriteProject()
{
    CProject p;
    p.slots.beatLength = 22050;
    auto f = std::make_unique<CFragment>();
    f->id = p.NewFragmentId();
    f->lengthBeats = 1;
    f->frames.assign(22050 * 2, 100);
    p.fragments.Append(std::move(f));
    for (int b = 0; b < 120; ++b)
        p.patterns.Current().PlaceFragment(b, 1);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tamborillo-bench-" + std::to_string(getpid()) + ".Tamborillo"))
                                 .string();
    SaveProjectFile(p, path);
    return path;
}

void UnloadWhilePlaying(benchmark::State& state)
{
    if (std::system("pactl info >/dev/null 2>&1") != 0) {
        state.SkipWithError("no sound server to play into");
        return;
    }
    std::string project = WriteProject();
    for (auto _ : state) {
        state.PauseTiming();
        void* library = dlopen(PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            state.SkipWithError("cannot load the player library");
            break;
        }
        const auto load = reinterpret_cast<int (*)(char*)>(dlsym(library, "_Z6qvLoadPc"));
        const auto play = reinterpret_cast<void (*)(int)>(dlsym(library, "_Z6qvPlayi"));
        load(project.data());
        play(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
        dlclose(library);
    }
    std::filesystem::remove(project);
}
BENCHMARK(UnloadWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
