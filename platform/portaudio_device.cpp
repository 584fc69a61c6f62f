// SPDX-License-Identifier: MIT
#include "platform/portaudio_device.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pa_linux_alsa.h>
#include <semaphore.h>
#include <unistd.h>

#include <alsa/asoundlib.h>
#include <portaudio.h>

namespace {

// More than the engine ever has in flight (five ring buffers and the auditions
// that a quick series of presses leaves on their way back).
constexpr std::size_t kMaxInFlight = 64;

// ALSA reports probe failures (missing cards, plugins that do not load) on
// standard error; none of that is the user's business.
void SilentAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

// A stream whose callbacks stop for this long while buffers are in flight has
// lost its device (the sound server went away): the callback runs every few
// milliseconds, silence or not.
constexpr auto kSilenceBeforeLost = std::chrono::milliseconds(500);

// Frames per callback: 10 ms. Left to itself the host layer takes about 5 ms
// periods for the same 20 ms of latency, which wakes the audio thread (and the
// sound server) twice as often for nothing.
constexpr unsigned long kFramesPerPeriod = 441;

// Runs f with standard error pointed at /dev/null, in a process of our own.
// PortAudio's host probes print from several libraries that offer no hook; the
// window is a few milliseconds at open time.
template <typename F> auto WithQuietStderr(bool quiet, F&& f)
{
    if (!quiet) return f();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    auto result = f();
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

} // namespace

struct CPortAudioDevice::CShared {
    CSpscRing<CWaveHeader*, kMaxInFlight> submitted; // owner -> audio thread
    CSpscRing<CWaveHeader*, kMaxInFlight> returned;  // audio (or closing owner) -> notice thread
    std::atomic<std::uint64_t> generation{0};        // bumped by each reset
    std::atomic<int> inFlight{0};                    // written, not yet announced
    std::atomic<bool> quit{false};
    std::atomic<bool> closing{false};        // Close has begun: the stream stops on purpose
    std::atomic<bool> finished{false};       // the stream stopped by itself
    std::atomic<std::uint64_t> callbacks{0}; // audio callbacks run so far
    // The last reset stopped sound that was still queued: nothing written since
    // is worth waiting for when the device closes.
    std::atomic<bool> abandoned{false};
    // Stream time at which the last queued frame written so far reaches the
    // speaker; Close waits for it so that the end of a piece is heard.
    std::atomic<double> soundEndTime{0};
    double latency = 0;             // set before the stream starts
    CWaveHeader* current = nullptr; // audio thread only
    sem_t noticeReady;

    CShared() { sem_init(&noticeReady, 0, 0); }
    ~CShared() { sem_destroy(&noticeReady); }

    void HandBack(CWaveHeader* header) noexcept
    {
        // Cannot fail: at most kMaxInFlight buffers are ever written.
        returned.TryPush(header);
        sem_post(&noticeReady); // async-signal-safe, never blocks
    }
};

namespace {

// Runs on PortAudio's thread: no locks, no allocation, no logging, no I/O.
int OnAudio(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo* time,
            PaStreamCallbackFlags, void* user)
{
    auto& s = *static_cast<CPortAudioDevice::CShared*>(user);
    s.callbacks.fetch_add(1, std::memory_order_relaxed);
    auto* out = static_cast<std::int16_t*>(output);
    const std::uint64_t generation = s.generation.load(std::memory_order_acquire);
    unsigned long done = 0;
    while (done < frameCount) {
        if (!s.current && !s.submitted.TryPop(s.current)) break;
        CWaveHeader& b = *s.current;
        if (b.generation != generation || b.position >= b.FrameCount()) {
            // Reset since it was queued, or nothing (left) to play: back unplayed.
            s.HandBack(s.current);
            s.current = nullptr;
            continue;
        }
        const unsigned long n = std::min<unsigned long>(frameCount - done, b.FrameCount() - b.position);
        std::memcpy(out + 2 * done, b.data + 2 * std::size_t(b.position), n * 4);
        b.position += std::uint32_t(n);
        done += n;
        if (b.position == b.FrameCount()) {
            if (b.loopsLeft > 1) {
                --b.loopsLeft;
                b.position = 0;
            } else {
                s.HandBack(s.current);
                s.current = nullptr;
            }
        }
    }
    std::memset(out + 2 * done, 0, (frameCount - done) * 4); // nothing queued: silence
    if (done > 0) {
        const double dac =
            time->outputBufferDacTime > 0 ? time->outputBufferDacTime : time->currentTime + s.latency;
        s.soundEndTime.store(dac + double(done) / 44100.0, std::memory_order_relaxed);
    }
    return paContinue;
}

// Runs on PortAudio's thread when the stream has stopped: only a flag and a
// semaphore post.
void OnStreamFinished(void* user)
{
    auto& s = *static_cast<CPortAudioDevice::CShared*>(user);
    if (s.closing.load(std::memory_order_acquire)) return;
    s.finished.store(true, std::memory_order_release);
    sem_post(&s.noticeReady);
}

} // namespace

CPortAudioDevice::CPortAudioDevice(Process owner) : process(owner)
{
    snd_lib_error_set_handler(SilentAlsaHandler);
    // Never start a JACK server just to look for devices.
    if (process == Process::Own) setenv("JACK_NO_START_SERVER", "1", 0);
}

CPortAudioDevice::~CPortAudioDevice()
{
    if (IsOpen()) (void)Close();
}

DeviceResult DeviceResultOfPortAudioError(int error)
{
    switch (error) {
    case paNoError:
        return DeviceResult::Ok;
    case paInsufficientMemory:
        return DeviceResult::NoMemory;
    case paDeviceUnavailable:
        return DeviceResult::DeviceBusy;
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paInvalidChannelCount:
    case paIncompatibleStreamHostApi:
        return DeviceResult::BadFormat;
    case paInvalidDevice:
    case paHostApiNotFound:
    case paInvalidHostApi:
        return DeviceResult::NoDevice;
    default:
        return DeviceResult::Error;
    }
}

DeviceResult CPortAudioDevice::Open(const CWaveFormat& format, BufferDoneTarget newTarget,
                                    DeviceLostTarget lost)
{
    if (IsOpen()) return DeviceResult::DeviceBusy;
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels != 2)
        return DeviceResult::BadFormat;

    const PaError error = WithQuietStderr(process == Process::Own, [] { return Pa_Initialize(); });
    // Without a working host layer there is no driver to speak of.
    if (error != paNoError)
        return error == paInsufficientMemory ? DeviceResult::NoMemory : DeviceResult::NoDevice;

    const DeviceResult result = OpenStream(format);
    if (result != DeviceResult::Ok) {
        Pa_Terminate();
        return result;
    }
    target = std::move(newTarget);
    lostTarget = std::move(lost);
    noticeThread = std::thread([this] { NoticeLoop(); });
    return DeviceResult::Ok;
}

DeviceResult CPortAudioDevice::OpenStream(const CWaveFormat& format)
{
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 2) return DeviceResult::NoDevice;

    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 2;
    parameters.sampleFormat = paInt16;
    // The device's low latency, but not below 20 ms: through a sound server the
    // low figure can be under 10 ms, where a busy machine makes the callback
    // late and the music stutters. A stop is still heard within 30 ms.
    parameters.suggestedLatency = std::max(info->defaultLowOutputLatency, 0.020);

    shared = std::make_unique<CShared>();
    PaStream* opened = nullptr;
    const PaError error = WithQuietStderr(process == Process::Own, [&] {
        const PaError e = Pa_OpenStream(&opened, nullptr, &parameters, format.samplesPerSec, kFramesPerPeriod,
                                        paClipOff | paDitherOff, OnAudio, shared.get());
        if (e != paNoError) return e;
        if (const PaStreamInfo* streamInfo = Pa_GetStreamInfo(opened))
            shared->latency = streamInfo->outputLatency;
        Pa_SetStreamFinishedCallback(opened, OnStreamFinished);
        // A callback that runs ahead of other programs' work keeps the music
        // whole on a busy machine. The ALSA layer asks for real-time scheduling
        // of its thread; where the system does not grant it, the thread cannot
        // start, and the stream starts again the ordinary way.
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        if (api && api->type == paALSA) {
            PaAlsa_EnableRealtimeScheduling(opened, 1);
            if (Pa_StartStream(opened) == paNoError) return PaError(paNoError);
            PaAlsa_EnableRealtimeScheduling(opened, 0);
        }
        return Pa_StartStream(opened);
    });
    if (error != paNoError) {
        if (opened) Pa_CloseStream(opened);
        shared.reset();
        return DeviceResultOfPortAudioError(error);
    }
    stream = opened;
    return DeviceResult::Ok;
}

DeviceResult CPortAudioDevice::Close()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    // Let the frames already handed to the host reach the speaker, so that the
    // end of a piece is not cut off (bounded, in case the clock stands still).
    // After a reset that cut the sound short there is nothing worth hearing,
    // and a lost device plays nothing more: both close at once.
    const bool lost = shared->finished.load() || lostReported;
    const bool drain = !lost && !shared->abandoned.load();
    for (int i = 0; drain && i < 100 && Pa_GetStreamTime(stream) < shared->soundEndTime.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stopping joins PortAudio's callback thread, so from here on this thread is
    // the only producer of the return ring.
    shared->closing.store(true, std::memory_order_release);
    PaError error = drain ? Pa_StopStream(stream) : Pa_AbortStream(stream);
    if (lost) error = paNoError; // the device is gone: nothing more to report
    const PaError closeError = Pa_CloseStream(stream);
    if (error == paNoError) error = closeError;
    stream = nullptr;
    if (shared->current) {
        shared->HandBack(shared->current);
        shared->current = nullptr;
    }
    for (CWaveHeader* header = nullptr; shared->submitted.TryPop(header);)
        shared->HandBack(header);
    shared->quit.store(true, std::memory_order_release);
    sem_post(&shared->noticeReady);
    noticeThread.join();
    shared.reset();
    target = nullptr;
    lostTarget = nullptr;
    lostReported = false;
    Pa_Terminate();
    return error == paNoError ? DeviceResult::Ok : DeviceResult::Error;
}

DeviceResult CPortAudioDevice::Write(CWaveHeader& header)
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    if (!header.prepared) return DeviceResult::NotPrepared;
    if (header.queued) return DeviceResult::StillQueued;
    if (shared->inFlight.load(std::memory_order_acquire) >= int(kMaxInFlight)) return DeviceResult::NoMemory;
    header.position = 0;
    header.loopsLeft = header.looping ? std::max<std::uint32_t>(header.loops, 1) : 1;
    header.generation = shared->generation.load(std::memory_order_relaxed);
    shared->abandoned.store(false, std::memory_order_relaxed);
    header.queued = true;
    // The first buffer in flight wakes the notice thread from its untimed wait,
    // so that it watches the stream from now on.
    const bool first = shared->inFlight.fetch_add(1, std::memory_order_acq_rel) == 0;
    shared->submitted.TryPush(&header);
    if (first) sem_post(&shared->noticeReady);
    return DeviceResult::Ok;
}

DeviceResult CPortAudioDevice::Reset()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    // The callback hands back every buffer of an older generation at its next
    // period, unplayed; the stream itself keeps running.
    if (shared->inFlight.load(std::memory_order_acquire) > 0) shared->abandoned.store(true);
    shared->generation.fetch_add(1, std::memory_order_acq_rel);
    return DeviceResult::Ok;
}

void CPortAudioDevice::NoticeLoop()
{
    std::uint64_t seenCallbacks = shared->callbacks.load();
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        // Woken by each returned buffer (and a stream that stops by itself);
        // while buffers are in flight also every 100 ms, to see whether the
        // stream still runs. An idle device costs no wake-ups.
        if (shared->inFlight.load(std::memory_order_acquire) > 0) {
            timespec until{};
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_nsec += 100'000'000;
            if (until.tv_nsec >= 1'000'000'000) until.tv_nsec -= 1'000'000'000, ++until.tv_sec;
            sem_timedwait(&shared->noticeReady, &until);
        } else {
            sem_wait(&shared->noticeReady);
        }
        for (CWaveHeader* header = nullptr; shared->returned.TryPop(header);) {
            shared->inFlight.fetch_sub(1, std::memory_order_acq_rel);
            target(header);
        }
        if (shared->quit.load(std::memory_order_acquire)) return;

        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t callbacks = shared->callbacks.load(std::memory_order_relaxed);
        if (callbacks != seenCallbacks || shared->inFlight.load() == 0) {
            seenCallbacks = callbacks;
            lastProgress = now;
        }
        const bool stalled = now - lastProgress >= kSilenceBeforeLost;
        if ((shared->finished.load(std::memory_order_acquire) || stalled) && !lostReported) {
            lostReported = true;
            if (lostTarget) lostTarget();
        }
    }
}
