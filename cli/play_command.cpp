// SPDX-License-Identifier: MIT
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "app/pattern_commands.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "platform/portaudio_device.h"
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

// Forwards to the real device and counts the buffers it hands back: each one is
// a beat that has been played, which is all the tool needs to show where the
// music is. A device that stops working is the tool's to report, not the
// engine's: the tool then ends.
class CNoticeCountingDevice : public CSoundDevice {
public:
    CNoticeCountingDevice(CSoundDevice& real, CTaskQueue& ownerQueue) : device(real), queue(ownerQueue) {}

    [[nodiscard]] DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target,
                                    DeviceLostTarget = {}) override
    {
        return device.Open(
            format,
            [this, target = std::move(target)](CWaveHeader* header) {
                returned.fetch_add(1, std::memory_order_relaxed);
                target(header);
            },
            [this] {
                lost.store(true);
                queue.Wake();
            });
    }
    [[nodiscard]] DeviceResult Close() override { return device.Close(); }
    bool IsOpen() const override { return device.IsOpen(); }
    [[nodiscard]] DeviceResult Prepare(CWaveHeader& header) override { return device.Prepare(header); }
    [[nodiscard]] DeviceResult Unprepare(CWaveHeader& header) override { return device.Unprepare(header); }
    [[nodiscard]] DeviceResult Write(CWaveHeader& header) override { return device.Write(header); }
    [[nodiscard]] DeviceResult Reset() override { return device.Reset(); }

    std::int64_t Returned() const { return returned.load(std::memory_order_relaxed); }
    bool Lost() const { return lost.load(); }

private:
    CSoundDevice& device;
    CTaskQueue& queue;
    std::atomic<std::int64_t> returned{0}; // bumped on the device's notice thread
    std::atomic<bool> lost{false};
};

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
    CPortAudioDevice portAudio;
    CNoticeCountingDevice device(portAudio, queue);
    CStopSignals signals(queue);
    CSoundOutput engine(device, queue.Poster(), amplification);
    PlayPatterns(engine, patterns);

    std::int64_t shownBeat = -1;
    const auto show = [&](const char* what, bool always) {
        if (!context.errIsTerminal) return;
        const std::int64_t beat = std::min(device.Returned() + 1, total);
        if (beat == shownBeat && !always) return;
        shownBeat = beat;
        context.err << '\r' << what << " beat " << beat << " of " << total << std::flush;
    };

    // The stream ends by itself once every pattern has finished and the last
    // queued buffers have come back.
    int stopSignal = 0;
    while ((engine.IsPlaying() || engine.RingPrepared()) && !device.Lost()) {
        if ((stopSignal = signals.Requested()) != 0) {
            engine.Stop();
            break;
        }
        queue.RunFor(50ms);
        show("Playing", false);
    }
    // A stop hands every queued buffer back; wait for them (briefly: a device
    // that never answers must not keep the tool from ending). A lost device
    // hands nothing back until the engine closes it.
    for (auto deadline = std::chrono::steady_clock::now() + 2s;
         !device.Lost() && engine.RingPrepared() && std::chrono::steady_clock::now() < deadline;)
        queue.RunFor(20ms);
    if (stopSignal) show("Stopped at", true);
    if (context.errIsTerminal && shownBeat >= 0) context.err << '\n' << std::flush;
    // The music did not play to its end, so the command failed.
    if (device.Lost()) {
        context.services.Report(kPlayDeviceLostText);
        return 1;
    }
    // Stopped as the user asked: the status a shell expects of a program a
    // signal ended, 130 for Ctrl-C.
    return stopSignal ? 128 + stopSignal : 0;
}
