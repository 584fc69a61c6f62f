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
#include <unistd.h>

#include <alsa/asoundlib.h>
#include <portaudio.h>

namespace {

constexpr int kRunning = 0, kStopping = 1, kStopped = 2;
// Periods of 10 ms with nothing to play before the stream stops itself.
constexpr int kQuietPeriodsBeforeStop = 20;

// ALSA reports probe failures (missing cards, plugins that do not load) on
// standard error; none of that is the user's business.
void SilentAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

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
    explicit CShared(BufferDoneTarget target, DeviceLostTarget lost)
        : queue(std::move(target), std::move(lost))
    {
    }
    CDeviceQueue queue;
    std::atomic<bool> closing{false}; // Close has begun: the stream stops on purpose
    // The stream stops itself once nothing has been queued for a while, so
    // that the card (or the sound server behind ALSA) can rest; the next
    // buffer starts it again. Running, then stopping (the callback has said
    // it completes), then stopped.
    std::atomic<int> state{0};
    int quietPeriods = 0; // audio thread
    // Stream time at which the last queued frame written so far reaches the
    // speaker; Close waits for it so that the end of a piece is heard.
    std::atomic<double> soundEndTime{0};
    double latency = 0; // set before the stream starts
};

namespace {

// Runs on PortAudio's thread: no locks, no allocation, no logging, no I/O.
int OnAudio(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo* time,
            PaStreamCallbackFlags, void* user)
{
    auto& s = *static_cast<CPortAudioDevice::CShared*>(user);
    s.queue.Tick();
    auto* out = static_cast<std::int16_t*>(output);
    const std::uint32_t done = s.queue.Pull(out, std::uint32_t(frameCount));
    std::memset(out + 2 * std::size_t(done), 0, (frameCount - done) * 4); // nothing queued: silence
    s.queue.Release();
    s.quietPeriods = done > 0 || s.queue.Pending() ? 0 : s.quietPeriods + 1;
    if (s.quietPeriods >= kQuietPeriodsBeforeStop) {
        // Told before the queue is looked at once more: a buffer written
        // meanwhile either is seen here, or its writer sees the stop.
        s.state.store(kStopping, std::memory_order_seq_cst);
        if (!s.queue.Pending()) return paComplete;
        s.state.store(kRunning, std::memory_order_seq_cst);
        s.quietPeriods = 0;
    }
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
    if (s.state.load(std::memory_order_acquire) == kStopping) {
        s.state.store(kStopped, std::memory_order_release); // idle, on purpose
        return;
    }
    s.queue.Lost();
}

} // namespace

CPortAudioDevice::CPortAudioDevice(Process owner, std::string device)
    : process(owner), deviceName(std::move(device))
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

    shared = std::make_unique<CShared>(std::move(newTarget), std::move(lost));
    const DeviceResult result = OpenStream(format);
    if (result != DeviceResult::Ok) {
        shared.reset();
        Pa_Terminate();
        return result;
    }
    return DeviceResult::Ok;
}

DeviceResult CPortAudioDevice::OpenStream(const CWaveFormat& format)
{
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    for (PaDeviceIndex i = 0; !deviceName.empty() && i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* candidate = Pa_GetDeviceInfo(i);
        const PaHostApiInfo* api = candidate ? Pa_GetHostApiInfo(candidate->hostApi) : nullptr;
        if (candidate && api && api->type == paALSA && candidate->maxOutputChannels >= 2 &&
            deviceName == candidate->name)
            device = i;
    }
    // A named device that is not there now: no device, so that the caller can
    // say so and take the default.
    if (!deviceName.empty() && (device == paNoDevice || deviceName != Pa_GetDeviceInfo(device)->name))
        return DeviceResult::NoDevice;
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
    const bool lost = shared->queue.LostReported();
    const bool drain = !lost && !shared->queue.Abandoned();
    for (int i = 0; drain && i < 100 && Pa_GetStreamTime(stream) < shared->soundEndTime.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stopping joins PortAudio's callback thread, so from here on this thread is
    // the only one that touches the queue.
    shared->closing.store(true, std::memory_order_release);
    PaError error = drain ? Pa_StopStream(stream) : Pa_AbortStream(stream);
    if (lost) error = paNoError; // the device is gone: nothing more to report
    const PaError closeError = Pa_CloseStream(stream);
    if (error == paNoError) error = closeError;
    stream = nullptr;
    shared->queue.Finish();
    shared.reset();
    Pa_Terminate();
    return error == paNoError ? DeviceResult::Ok : DeviceResult::Error;
}

DeviceResult CPortAudioDevice::Write(CWaveHeader& header)
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    const DeviceResult result = shared->queue.Write(header);
    if (result != DeviceResult::Ok) return result;
    KeepRunning();
    return DeviceResult::Ok;
}

void CPortAudioDevice::KeepRunning()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (shared->state.load(std::memory_order_seq_cst) != kRunning) {
        // The stream stopped itself while idle: started again for this sound
        // (a stop first, which waits for the callback to have finished).
        (void)WithQuietStderr(process == Process::Own, [&] {
            Pa_StopStream(stream);
            shared->state.store(kRunning, std::memory_order_seq_cst);
            shared->quietPeriods = 0;
            return Pa_StartStream(stream);
        });
    }
}

DeviceResult CPortAudioDevice::Reset()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    shared->queue.Reset(); // the stream itself keeps running
    return DeviceResult::Ok;
}

DeviceResult CPortAudioDevice::Recall()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    shared->queue.Recall();
    return DeviceResult::Ok;
}

bool CPortAudioDevice::StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain)
{
    if (!IsOpen() || !shared->queue.StartVoice(frames, frameCount, gain)) return false;
    KeepRunning();
    return true;
}

void CPortAudioDevice::StopVoices()
{
    if (IsOpen()) shared->queue.StopVoices();
}

std::uint32_t CPortAudioDevice::LatencyFrames() const
{
    return IsOpen() ? std::uint32_t(shared->latency * 44100.0 + 0.5) : 882;
}

std::vector<CAlsaOutput> ListAlsaOutputs(CProcessKind process)
{
    snd_lib_error_set_handler(SilentAlsaHandler);
    if (process == CProcessKind::Own) setenv("JACK_NO_START_SERVER", "1", 0);
    std::vector<CAlsaOutput> outputs;
    if (WithQuietStderr(process == CProcessKind::Own, [] { return Pa_Initialize(); }) != paNoError)
        return outputs;
    const PaDeviceIndex fallback = Pa_GetDefaultOutputDevice();
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
        if (!info || !api || api->type != paALSA || info->maxOutputChannels < 2) continue;
        CAlsaOutput output{info->name, info->name};
        if (i == fallback)
            outputs.insert(outputs.begin(), output);
        else
            outputs.push_back(output);
    }
    Pa_Terminate();
    return outputs;
}

std::uint32_t CPortAudioDevice::QueueAheadFrames() const
{
    return CDeviceQueue::QueueAheadFrames(LatencyFrames());
}
