// SPDX-License-Identifier: MIT
#include "platform/jack_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <jack/jack.h>
#include <thread>

#include "platform/device_queue.h"

namespace {

using namespace std::chrono_literals;

// The longest period the callback is ready for; a server with longer ones
// gets silence (none runs that way in practice: 8192 frames is 170 ms).
constexpr std::uint32_t kMaxPeriod = 8192;
// After the queue runs dry, the converter is fed silence this long (in
// periods) so that the end of the sound leaves it, then left alone.
constexpr int kFlushPeriods = 8;

void SilentJackReport(const char*) {}

// The server's rate and 44.1 kHz frames.
std::uint32_t ToSystemFrames(std::uint64_t frames, std::uint32_t rate)
{
    return rate == 0 ? std::uint32_t(frames) : std::uint32_t(frames * 44100 / rate);
}

} // namespace

struct CJackDevice::CShared {
    CShared(BufferDoneTarget target, DeviceLostTarget lost) : queue(std::move(target), std::move(lost)) {}

    CDeviceQueue queue;
    jack_client_t* client = nullptr;
    jack_port_t* left = nullptr;
    jack_port_t* right = nullptr;
    std::uint32_t rate = 44100;
    std::uint32_t latencyFrames = 882;
    std::unique_ptr<CRateConverter> converter; // only when the server's rate is not 44 100
    std::array<std::int16_t, 2 * kMaxPeriod> frames{};
    int quietPeriods = kFlushPeriods; // audio thread: periods with nothing queued
    std::atomic<bool> closing{false};
};

namespace {

std::uint32_t PullFrames(void* context, std::int16_t* frames, std::uint32_t count) noexcept
{
    return static_cast<CJackDevice::CShared*>(context)->queue.Pull(frames, count);
}

// JACK's process thread: no locks, no allocation, no logging, no I/O.
int OnProcess(jack_nframes_t frames, void* user)
{
    auto& s = *static_cast<CJackDevice::CShared*>(user);
    s.queue.Tick();
    auto* left = static_cast<float*>(jack_port_get_buffer(s.left, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(s.right, frames));
    const bool pending = s.queue.Pending();
    s.quietPeriods = pending ? 0 : std::min(s.quietPeriods + 1, kFlushPeriods);
    if (frames > kMaxPeriod || s.quietPeriods >= kFlushPeriods) {
        // Idle: silence and nothing else.
        std::memset(left, 0, frames * sizeof(float));
        std::memset(right, 0, frames * sizeof(float));
        s.queue.Release();
        return 0;
    }
    if (s.converter) {
        s.converter->Convert(PullFrames, &s, left, right, frames);
    } else {
        const std::uint32_t done = s.queue.Pull(s.frames.data(), frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] = i < done ? float(s.frames[2 * i]) / 32768.0f : 0.0f;
            right[i] = i < done ? float(s.frames[2 * i + 1]) / 32768.0f : 0.0f;
        }
    }
    s.queue.Release();
    return 0;
}

void OnShutdown(jack_status_t, const char*, void* user)
{
    auto& s = *static_cast<CJackDevice::CShared*>(user);
    if (!s.closing.load(std::memory_order_acquire)) s.queue.Lost();
}

jack_client_t* OpenClient(const char* name, CProcessKind process, jack_status_t* status)
{
    // Our own process may quiet JACK's reports of a server that is not there;
    // a host's JACK settings are the host's.
    if (process == CProcessKind::Own) {
        jack_set_error_function(SilentJackReport);
        jack_set_info_function(SilentJackReport);
    }
    return jack_client_open(name, JackNoStartServer, status);
}

// The physical playback ports (or any playback ports when none is physical).
std::vector<std::string> PlaybackPorts(jack_client_t* client)
{
    std::vector<std::string> found;
    const unsigned long choices[] = {JackPortIsInput | JackPortIsPhysical, JackPortIsInput};
    for (const unsigned long flags : choices) {
        if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags)) {
            for (const char** p = ports; *p; ++p)
                found.emplace_back(*p);
            jack_free(ports);
        }
        if (!found.empty()) break;
    }
    return found;
}

} // namespace

CJackDevice::CJackDevice(std::string targetPorts, CProcessKind kind, RateConverterFactory factory)
    : ports(std::move(targetPorts)), process(kind), converters(factory)
{
}

CJackDevice::~CJackDevice()
{
    if (IsOpen()) (void)Close();
}

DeviceResult CJackDevice::Open(const CWaveFormat& format, BufferDoneTarget target, DeviceLostTarget lost)
{
    if (IsOpen()) return DeviceResult::DeviceBusy;
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels != 2 ||
        format.samplesPerSec != 44100)
        return DeviceResult::BadFormat;
    auto s = std::make_unique<CShared>(std::move(target), std::move(lost));
    jack_status_t status{};
    s->client = OpenClient("Tamborillo", process, &status);
    if (!s->client) {
        s->queue.Finish();
        return (status & JackFailure) && !(status & JackServerFailed) ? DeviceResult::Error
                                                                      : DeviceResult::NoDevice;
    }
    const auto fail = [&](DeviceResult result) {
        s->closing.store(true);
        jack_client_close(s->client);
        s->queue.Finish();
        return result;
    };
    s->left = jack_port_register(s->client, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    s->right = jack_port_register(s->client, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!s->left || !s->right) return fail(DeviceResult::NoMemory);
    s->rate = jack_get_sample_rate(s->client);
    const jack_nframes_t period = jack_get_buffer_size(s->client);
    if (s->rate != 44100) {
        // Made, and warmed up, before the stream starts: the process callback
        // never allocates.
        if (!converters) return fail(DeviceResult::BadFormat);
        s->converter = converters(44100.0, double(s->rate), kMaxPeriod);
        if (!s->converter) return fail(DeviceResult::BadFormat);
    }
    jack_set_process_callback(s->client, OnProcess, s.get());
    jack_on_info_shutdown(s->client, OnShutdown, s.get());
    if (jack_activate(s->client) != 0) return fail(DeviceResult::Error);

    // Connected to the ports asked for, or the system's playback ports, unless
    // someone (a session manager, the user) has connected ours already.
    if (jack_port_connected(s->left) == 0 && jack_port_connected(s->right) == 0) {
        std::vector<std::string> targets;
        if (!ports.empty()) {
            const std::size_t comma = ports.find(',');
            targets = {ports.substr(0, comma), comma == std::string::npos ? ports : ports.substr(comma + 1)};
        } else {
            targets = PlaybackPorts(s->client);
        }
        if (targets.empty() && !ports.empty()) return fail(DeviceResult::NoDevice);
        if (!targets.empty()) {
            const bool connected = jack_connect(s->client, jack_port_name(s->left), targets[0].c_str()) == 0;
            (void)jack_connect(s->client, jack_port_name(s->right),
                               targets[std::min<std::size_t>(1, targets.size() - 1)].c_str());
            if (!connected && !ports.empty()) return fail(DeviceResult::NoDevice);
        }
    }
    jack_latency_range_t range{};
    jack_port_get_latency_range(s->left, JackPlaybackLatency, &range);
    s->latencyFrames = std::max<std::uint32_t>(ToSystemFrames(std::uint64_t(range.max) + period, s->rate), 1);
    shared = std::move(s);
    return DeviceResult::Ok;
}

DeviceResult CJackDevice::Close()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    CShared& s = *shared;
    // The end of a piece is heard: what is queued plays, and what the
    // server holds reaches the speaker (bounded).
    if (!s.queue.LostReported() && !s.queue.Abandoned())
        for (int i = 0; i < 200 && s.queue.InFlight() > 0; ++i)
            std::this_thread::sleep_for(2ms);
    if (!s.queue.LostReported() && !s.queue.Abandoned())
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + s.latencyFrames * 1000 / 44100));
    s.closing.store(true, std::memory_order_release);
    jack_deactivate(s.client);
    jack_client_close(s.client);
    s.client = nullptr;
    s.queue.Finish();
    shared.reset();
    return DeviceResult::Ok;
}

DeviceResult CJackDevice::Write(CWaveHeader& header)
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    return shared->queue.Write(header);
}

DeviceResult CJackDevice::Reset()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    shared->queue.Reset();
    return DeviceResult::Ok;
}

DeviceResult CJackDevice::Recall()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    shared->queue.Recall();
    return DeviceResult::Ok;
}

bool CJackDevice::StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain)
{
    return IsOpen() && shared->queue.StartVoice(frames, frameCount, gain);
}

void CJackDevice::StopVoices()
{
    if (IsOpen()) shared->queue.StopVoices();
}

std::uint32_t CJackDevice::LatencyFrames() const
{
    return IsOpen() ? shared->latencyFrames : 882;
}

std::uint32_t CJackDevice::ServerRate() const
{
    return IsOpen() ? shared->rate : 0;
}

bool JackAnswers()
{
    jack_status_t status{};
    jack_client_t* client = OpenClient("Tamborillo-probe", CProcessKind::Own, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

std::vector<std::string> ListJackPlaybackPorts()
{
    jack_status_t status{};
    jack_client_t* client = OpenClient("Tamborillo-probe", CProcessKind::Own, &status);
    if (!client) return {};
    std::vector<std::string> ports = PlaybackPorts(client);
    jack_client_close(client);
    return ports;
}

std::uint32_t CJackDevice::QueueAheadFrames() const
{
    return CDeviceQueue::QueueAheadFrames(LatencyFrames());
}
