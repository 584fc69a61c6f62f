// SPDX-License-Identifier: MIT
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "app/live_midi.h"
#include "app/pattern_commands.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "platform/sound_backends.h"
#include "platform/task_queue.h"
#include "sound/sound_output.h"

namespace {

using namespace std::chrono_literals;

// Ctrl-C (and a polite kill) stop the music for the lifetime of this object.
// The signals go to a thread of their own, which takes them with sigwait and
// wakes the owner's loop at once; a handler could only set a flag for the loop
// to find on its next turn. Made before the device's threads, which inherit
// the blocked signals.
class CStopSignals {
public:
    explicit CStopSignals(CTaskQueue& ownerQueue) : queue(ownerQueue)
    {
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGUSR1); // only ends the waiting thread
        pthread_sigmask(SIG_BLOCK, &signals, &oldMask);
        waiter = std::thread([this] {
            for (int taken = 0; sigwait(&signals, &taken) == 0 && taken != SIGUSR1;) {
                requested.store(taken);
                queue.Wake();
            }
        });
    }
    ~CStopSignals()
    {
        pthread_kill(waiter.native_handle(), SIGUSR1);
        waiter.join();
        // Whatever came in after the waiter had gone is a stop as well, not a
        // signal left to end the process once unblocked.
        const timespec now{};
        while (sigtimedwait(&signals, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    }
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // The signal that asked for the stop; 0 while none has.
    int Requested() const { return requested.load(); }

private:
    CTaskQueue& queue;
    sigset_t signals{};
    sigset_t oldMask{};
    std::atomic<int> requested{0};
    std::thread waiter;
};

// The engine's word for a lost device promises that the next play reaches it
// again; the tool has no next play, it ends.
constexpr const char* kPlayDeviceLostText =
    "The sound output stopped working (the sound server may have gone away), so the music has stopped.";
constexpr const char* kPlayMidiNothingText = "The project has no fragments to play (or no beat length yet), "
                                             "so there is nothing for MIDI notes to play.";
constexpr const char* kPlayMidiNoPortText = "No MIDI input could be opened";

} // namespace

int PlayCommand(const CPlayRequest& request, CCliContext& context)
{
    CProject project;
    CProjectSource source{request.projectPath, {}};
    if (LoadProject(project, source, context) != LoadOutcome::Loaded) return 1;
    const std::vector<CPattern*> patterns = ChoosePatterns(project, request.choice, "play", context);
    if (patterns.empty()) return 1;
    const std::int64_t total = context.errIsTerminal ? StreamBeats(patterns, 1'000'000) : 0;

    const CAmplification amplification = request.amplification;
    // Declared so that the queue outlives the device's notice thread and the
    // device outlives the engine, which closes it.
    CTaskQueue queue;
    CChosenSoundDevice device(WithEnvironment(request.audio));
    CStopSignals signals(queue);
    CSoundOutput engine(device, queue.Poster(), amplification);
    // A device that stops working is the tool's to report, not the engine's:
    // the tool then ends.
    bool lost = false;
    engine.SetLostNotice([&lost] { lost = true; });
    PlayPatterns(engine, patterns);

    std::int64_t shownBeat = -1;
    const auto show = [&](const char* what, bool always) {
        if (!context.errIsTerminal) return;
        const std::int64_t heard = engine.HeardBuffer();
        const std::int64_t beat = std::min(heard < 0 ? total : heard + 1, total);
        if (beat == shownBeat && !always) return;
        shownBeat = beat;
        context.err << '\r' << what << " beat " << beat << " of " << total << std::flush;
    };

    // The stream ends by itself once every pattern has finished and the last
    // queued buffers have come back.
    int stopSignal = 0;
    while ((engine.IsPlaying() || engine.RingPrepared()) && !lost) {
        if ((stopSignal = signals.Requested()) != 0) {
            engine.Stop();
            break;
        }
        // Woken by each notice of the engine and by a stop signal; the
        // timeout is only a net under a device that would never say a word.
        queue.RunFor(1s);
        show("Playing", false);
    }
    // A stop hands every queued buffer back; wait for them (briefly: a device
    // that never answers must not keep the tool from ending).
    for (auto deadline = std::chrono::steady_clock::now() + 2s;
         !lost && engine.RingPrepared() && std::chrono::steady_clock::now() < deadline;)
        queue.RunFor(20ms);
    if (stopSignal) show("Stopped at", true);
    if (context.errIsTerminal && shownBeat >= 0) context.err << '\n' << std::flush;
    // The music did not play to its end, so the command failed.
    if (lost) {
        context.services.Report(kPlayDeviceLostText);
        return 1;
    }
    // Stopped as the user asked: the status a shell expects of a program a
    // signal ended, 130 for Ctrl-C.
    return stopSignal ? 128 + stopSignal : 0;
}

int PlayMidiCommand(const CPlayMidiRequest& request, CCliContext& context)
{
    CProject project;
    if (LoadProject(project, request.projectPath, context) != LoadOutcome::Loaded) return 1;
    if (project.BeatLength() == -1 || project.fragments.Count() == 0) {
        context.services.Report(kPlayMidiNothingText);
        return 1;
    }
    const CAmplification amplification = request.amplification;
    CTaskQueue queue;
    CChosenSoundDevice device(WithEnvironment(request.audio));
    CStopSignals signals(queue);
    CSoundOutput engine(device, queue.Poster(), amplification);
    bool lost = false;
    engine.SetLostNotice([&lost] { lost = true; });
    if (!device.IsOpen()) return 1; // the engine has said why
    CDeviceVoices voices(device, amplification);
    CLiveMidi midi(project, voices, queue.Poster());
    std::string why;
    if (!midi.Open(&why)) {
        context.services.Report(std::string(kPlayMidiNoPortText) + " (" + why + ")");
        return 1;
    }
    for (const std::string& where : midi.Where())
        context.err << "Taking notes at " << where << '\n';
    context.err << std::flush;
    int stopSignal = 0;
    while (!lost && (stopSignal = signals.Requested()) == 0)
        queue.RunFor(1s);
    midi.Close();
    device.StopVoices();
    if (lost) {
        context.services.Report(kPlayDeviceLostText);
        return 1;
    }
    return 128 + stopSignal;
}
