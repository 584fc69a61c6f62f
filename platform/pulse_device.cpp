// SPDX-License-Identifier: MIT
#include "platform/pulse_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <pulse/pulseaudio.h>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/device_queue.h"

namespace {

using namespace std::chrono_literals;

// The stream's target latency: what the server holds ahead of the speaker.
// Not below 20 ms: below that PulseAudio stutters on a busy desktop.
constexpr pa_usec_t kTargetLatency = 20'000;
// PipeWire's graph runs in quanta of about 21 ms (1024 frames): a stream
// that holds less than two of them runs dry between them.
constexpr pa_usec_t kPipeWireLatency = 46'000;
// How long an open or a close waits for the server before giving up.
constexpr auto kServerPatience = 3s;

const pa_sample_spec kSpec = {PA_SAMPLE_S16LE, 44100, 2};

// The properties a volume control shows for the stream: the program's name and
// icon (the desktop entry's), and that it plays music.
pa_proplist* ContextProperties(CProcessKind process)
{
    pa_proplist* p = pa_proplist_new();
    if (process == CProcessKind::Host) return p;
    pa_proplist_sets(p, PA_PROP_APPLICATION_NAME, "Tamborillo");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ID, "tamborillo");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ICON_NAME, "tamborillo");
    return p;
}

pa_proplist* StreamProperties()
{
    pa_proplist* p = pa_proplist_new();
    pa_proplist_sets(p, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(p, PA_PROP_MEDIA_NAME, "Tamborillo");
    pa_proplist_sets(p, PA_PROP_MEDIA_ICON_NAME, "tamborillo");
    return p;
}

DeviceResult ResultOfPulseError(int error)
{
    switch (error) {
    case PA_OK:
        return DeviceResult::Ok;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_NOENTITY:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_NOTSUPPORTED:
        return DeviceResult::NoDevice;
    case PA_ERR_BUSY:
    case PA_ERR_EXIST:
        return DeviceResult::DeviceBusy;
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return DeviceResult::DeviceBusy;
    case PA_ERR_NOTIMPLEMENTED:
        return DeviceResult::BadFormat;
    default:
        return DeviceResult::Error;
    }
}

// Waits, with the main loop locked, until ready() or a failure; false on a
// failure or when the server keeps us waiting too long.
template <typename Ready, typename Failed>
bool AwaitLocked(pa_threaded_mainloop* loop, Ready ready, Failed failed)
{
    // Every state change signals the main loop; libpulse gives up on a server
    // that does not answer by itself, which is a state change too.
    (void)kServerPatience;
    while (!ready()) {
        if (failed()) return false;
        pa_threaded_mainloop_wait(loop);
    }
    return true;
}

} // namespace

struct CPulseDevice::CShared {
    CShared(BufferDoneTarget target, DeviceLostTarget lost)
        : queue(
              std::move(target), std::move(lost), [this](bool urgent) { Kick(urgent); },
              CDeviceQueue::StallWatch::Off)
    {
    }

    // Owner thread: wakes the main loop to look at the queue, when it would
    // not look by itself (a corked stream, or one that ran out of frames to
    // write). An eventfd's write never blocks and takes no lock.
    void Kick(bool urgent) noexcept
    {
        if (kickFd >= 0 && (urgent || hungry.exchange(false))) (void)eventfd_write(kickFd, 1);
    }

    CDeviceQueue queue;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_io_event* kickEvent = nullptr;
    int kickFd = -1;
    std::string sink;
    std::atomic<bool> corked{true};
    // The last fill found nothing more to write while the server had room.
    std::atomic<bool> hungry{true};
    // Set once the device is open, cleared when it closes: before and after,
    // a stream or a connection that fails is no lost device.
    std::atomic<bool> closing{true};
    std::uint32_t latencyFrames = 882;
    bool priorityAsked = false; // main loop's thread
};

namespace {

void Fill(CPulseDevice::CShared& s);

void OnStreamState(pa_stream* stream, void* user)
{
    auto& s = *static_cast<CPulseDevice::CShared*>(user);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED && !s.closing.load(std::memory_order_acquire)) s.queue.Lost();
    pa_threaded_mainloop_signal(s.loop, 0);
}

void OnWritable(pa_stream*, std::size_t, void* user)
{
    Fill(*static_cast<CPulseDevice::CShared*>(user));
}

void Cork(CPulseDevice::CShared& s, bool cork)
{
    if (s.corked.load(std::memory_order_relaxed) == cork) return;
    s.corked.store(cork, std::memory_order_relaxed);
    if (pa_operation* op = pa_stream_cork(s.stream, cork ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
}

// The server has played everything it had: with nothing queued, the stream is
// corked, so that the sink can go idle and suspend.
void OnUnderflow(pa_stream*, void* user)
{
    auto& s = *static_cast<CPulseDevice::CShared*>(user);
    if (!s.queue.Pending()) Cork(s, true);
}

// On the main loop's thread, with its lock held: hands the server as many
// queued frames as it asks for. No allocation of ours, no blocking: the
// frames go straight into the server's own memory block.
void Fill(CPulseDevice::CShared& s)
{
    if (s.closing.load(std::memory_order_acquire) || !s.stream ||
        pa_stream_get_state(s.stream) != PA_STREAM_READY)
        return;
    if (!s.priorityAsked) {
        // Ahead of other programs' work where the system allows it (as the
        // ALSA backend's thread does), so that a busy machine does not keep
        // the server waiting; where it does not, the thread runs as before.
        s.priorityAsked = true;
        sched_param priority{};
        priority.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), 5);
        (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    }
    s.queue.Tick();
    const bool cut = s.queue.TakeCut();
    if (cut) {
        // A stop: what the server still holds of the old sound goes too, so
        // that the stop, or the next start, is heard at once.
        if (pa_operation* op = pa_stream_flush(s.stream, nullptr, nullptr)) pa_operation_unref(op);
    }
    std::size_t writable = pa_stream_writable_size(s.stream);
    bool wrote = false;
more:
    while (writable >= 4 && writable != std::size_t(-1)) {
        void* data = nullptr;
        std::size_t size = writable & ~std::size_t(3);
        if (pa_stream_begin_write(s.stream, &data, &size) < 0 || !data || size < 4) break;
        const std::uint32_t frames = s.queue.Pull(static_cast<std::int16_t*>(data), std::uint32_t(size / 4));
        if (frames == 0) {
            pa_stream_cancel_write(s.stream);
            break;
        }
        pa_stream_write(s.stream, data, std::size_t(frames) * 4, nullptr, 0, PA_SEEK_RELATIVE);
        writable -= std::size_t(frames) * 4;
        wrote = true;
    }
    s.queue.Release();
    // Room left and nothing to fill it with: the next buffer wakes us. One
    // written just before that was said did not: it is taken now.
    s.hungry.store(writable >= 4, std::memory_order_seq_cst);
    if (writable >= 4 && s.queue.Pending() && s.hungry.exchange(false)) goto more;
    if (wrote)
        Cork(s, false); // the first frames after a pause start it
    else if (cut && !s.queue.Pending())
        Cork(s, true); // a stop with nothing after it
}

void OnKick(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* user)
{
    eventfd_t ignored = 0;
    (void)eventfd_read(fd, &ignored);
    Fill(*static_cast<CPulseDevice::CShared*>(user));
}

void OnContextState(pa_context* context, void* user)
{
    auto& s = *static_cast<CPulseDevice::CShared*>(user);
    const pa_context_state_t state = pa_context_get_state(context);
    if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) &&
        !s.closing.load(std::memory_order_acquire))
        s.queue.Lost();
    pa_threaded_mainloop_signal(s.loop, 0);
}

} // namespace

CPulseDevice::CPulseDevice(std::string sinkName, CProcessKind kind) : sink(std::move(sinkName)), process(kind)
{
}

CPulseDevice::~CPulseDevice()
{
    if (IsOpen()) (void)Close();
}

DeviceResult CPulseDevice::Open(const CWaveFormat& format, BufferDoneTarget target, DeviceLostTarget lost)
{
    if (IsOpen()) return DeviceResult::DeviceBusy;
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels != 2 ||
        format.samplesPerSec != 44100)
        return DeviceResult::BadFormat;

    auto s = std::make_unique<CShared>(std::move(target), std::move(lost));
    s->loop = pa_threaded_mainloop_new();
    if (!s->loop) return DeviceResult::NoMemory;
    s->kickFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s->loop);
    pa_proplist* contextProperties = ContextProperties(process);
    s->context = pa_context_new_with_proplist(api, process == CProcessKind::Own ? "Tamborillo" : nullptr,
                                              contextProperties);
    pa_proplist_free(contextProperties);

    DeviceResult result = DeviceResult::Ok;
    const auto fail = [&](DeviceResult r) {
        result = r;
        return r;
    };
    pa_threaded_mainloop_lock(s->loop);
    if (!s->context || s->kickFd < 0) {
        fail(DeviceResult::NoMemory);
    } else {
        pa_context_set_state_callback(s->context, OnContextState, s.get());
        if (pa_context_connect(s->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(s->loop) < 0) {
            fail(ResultOfPulseError(pa_context_errno(s->context)));
        } else if (!AwaitLocked(
                       s->loop, [&] { return pa_context_get_state(s->context) == PA_CONTEXT_READY; },
                       [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(s->context)); })) {
            const int error = pa_context_errno(s->context);
            fail(error == PA_OK ? DeviceResult::NoDevice : ResultOfPulseError(error));
        }
    }
    pa_usec_t latency = kTargetLatency;
    if (result == DeviceResult::Ok) {
        struct CServer {
            bool done = false, pipeWire = false;
            pa_threaded_mainloop* loop;
        } server{false, false, s->loop};
        if (pa_operation* op = pa_context_get_server_info(
                s->context,
                [](pa_context*, const pa_server_info* info, void* user) {
                    auto& found = *static_cast<CServer*>(user);
                    found.pipeWire = info && info->server_name && std::strstr(info->server_name, "PipeWire");
                    found.done = true;
                    pa_threaded_mainloop_signal(found.loop, 0);
                },
                &server)) {
            while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && !server.done)
                pa_threaded_mainloop_wait(s->loop);
            pa_operation_unref(op);
        }
        if (server.pipeWire) latency = kPipeWireLatency;
    }
    if (result == DeviceResult::Ok) {
        pa_proplist* properties = StreamProperties();
        s->stream = pa_stream_new_with_proplist(s->context, "Tamborillo", &kSpec, nullptr, properties);
        pa_proplist_free(properties);
        if (!s->stream) {
            fail(DeviceResult::NoMemory);
        } else {
            pa_stream_set_state_callback(s->stream, OnStreamState, s.get());
            pa_stream_set_write_callback(s->stream, OnWritable, s.get());
            pa_stream_set_underflow_callback(s->stream, OnUnderflow, s.get());
            pa_buffer_attr attr{};
            attr.maxlength = std::uint32_t(-1);
            attr.tlength = std::uint32_t(pa_usec_to_bytes(latency, &kSpec));
            // Playing starts with the first frame, so a click is heard at
            // once. Not 0: then a stream that runs dry reads silence on past
            // what was written, and the next sound would lose its first frames.
            attr.prebuf = 4;
            attr.minreq = std::uint32_t(-1);
            attr.fragsize = std::uint32_t(-1);
            const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
            if (pa_stream_connect_playback(s->stream, sink.empty() ? nullptr : sink.c_str(), &attr, flags,
                                           nullptr, nullptr) < 0 ||
                !AwaitLocked(
                    s->loop, [&] { return pa_stream_get_state(s->stream) == PA_STREAM_READY; },
                    [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(s->stream)); })) {
                const int error = pa_context_errno(s->context);
                fail(error == PA_OK ? DeviceResult::NoDevice : ResultOfPulseError(error));
            } else {
                if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(s->stream))
                    s->latencyFrames = std::max<std::uint32_t>(granted->tlength / 4, 1);
                s->kickEvent = api->io_new(api, s->kickFd, PA_IO_EVENT_INPUT, OnKick, s.get());
            }
        }
    }
    if (result != DeviceResult::Ok) {
        s->closing.store(true);
        if (s->stream) {
            pa_stream_disconnect(s->stream);
            pa_stream_unref(s->stream);
            s->stream = nullptr;
        }
        if (s->context) {
            pa_context_disconnect(s->context);
            pa_context_unref(s->context);
            s->context = nullptr;
        }
        pa_threaded_mainloop_unlock(s->loop);
        pa_threaded_mainloop_stop(s->loop);
        s->queue.Finish();
        pa_threaded_mainloop_free(s->loop);
        if (s->kickFd >= 0) close(s->kickFd);
        return result;
    }
    s->closing.store(false, std::memory_order_release);
    pa_threaded_mainloop_unlock(s->loop);
    shared = std::move(s);
    return DeviceResult::Ok;
}

DeviceResult CPulseDevice::Close()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    CShared& s = *shared;
    pa_threaded_mainloop_lock(s.loop);
    // Let the frames the server holds reach the speaker, so that the end of a
    // piece is not cut off. After a reset that cut the sound short, on a
    // corked (idle) stream and on a lost server there is nothing to wait for.
    const bool lost = s.queue.LostReported() || pa_context_get_state(s.context) != PA_CONTEXT_READY;
    if (!lost && !s.queue.Abandoned() && !s.corked.load()) {
        if (pa_operation* drain = pa_stream_drain(s.stream, nullptr, nullptr)) {
            const auto deadline = std::chrono::steady_clock::now() + 500ms;
            while (pa_operation_get_state(drain) == PA_OPERATION_RUNNING &&
                   std::chrono::steady_clock::now() < deadline) {
                pa_threaded_mainloop_unlock(s.loop);
                std::this_thread::sleep_for(2ms);
                pa_threaded_mainloop_lock(s.loop);
            }
            pa_operation_unref(drain);
        }
    }
    s.closing.store(true, std::memory_order_release);
    if (s.kickEvent) {
        pa_threaded_mainloop_get_api(s.loop)->io_free(s.kickEvent);
        s.kickEvent = nullptr;
    }
    pa_stream_disconnect(s.stream);
    pa_stream_unref(s.stream);
    s.stream = nullptr;
    pa_context_disconnect(s.context);
    pa_context_unref(s.context);
    s.context = nullptr;
    pa_threaded_mainloop_unlock(s.loop);
    // From here on the main loop's thread is gone: this thread alone touches
    // the queue, which hands back whatever is left.
    pa_threaded_mainloop_stop(s.loop);
    s.queue.Finish();
    pa_threaded_mainloop_free(s.loop);
    close(s.kickFd);
    s.kickFd = -1;
    shared.reset();
    return DeviceResult::Ok;
}

DeviceResult CPulseDevice::Write(CWaveHeader& header)
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    return shared->queue.Write(header);
}

DeviceResult CPulseDevice::Reset()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    shared->queue.Reset();
    return DeviceResult::Ok;
}

DeviceResult CPulseDevice::Recall()
{
    if (!IsOpen()) return DeviceResult::NotOpen;
    shared->queue.Recall();
    return DeviceResult::Ok;
}

bool CPulseDevice::StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain)
{
    return IsOpen() && shared->queue.StartVoice(frames, frameCount, gain);
}

void CPulseDevice::StopVoices()
{
    if (IsOpen()) shared->queue.StopVoices();
}

std::uint32_t CPulseDevice::LatencyFrames() const
{
    return IsOpen() ? shared->latencyFrames : 882;
}

bool CPulseDevice::Idle() const
{
    return !IsOpen() || shared->corked.load();
}

namespace {

// A short-lived connection of its own, on a plain main loop, for questions
// asked outside any stream.
class CPulseQuery {
public:
    CPulseQuery()
    {
        loop = pa_mainloop_new();
        if (!loop) return;
        context = pa_context_new(pa_mainloop_get_api(loop), "Tamborillo");
        if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        ready = Iterate([this] {
                    const pa_context_state_t state = pa_context_get_state(context);
                    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                }) &&
                pa_context_get_state(context) == PA_CONTEXT_READY;
    }
    ~CPulseQuery()
    {
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop) pa_mainloop_free(loop);
    }
    CPulseQuery(const CPulseQuery&) = delete;
    CPulseQuery& operator=(const CPulseQuery&) = delete;

    template <typename Done> bool Iterate(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kServerPatience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || pa_mainloop_iterate(loop, 0, nullptr) < 0)
                return false;
            if (!done()) std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Runs an operation to its end.
    bool Finish(pa_operation* op)
    {
        if (!op) return false;
        const bool done = Iterate([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        pa_operation_unref(op);
        return done;
    }

    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool ready = false;
};

} // namespace

bool PulseServerAnswers()
{
    return CPulseQuery().ready;
}

std::vector<CPulseSink> ListPulseSinks()
{
    CPulseQuery query;
    if (!query.ready) return {};
    struct CGathered {
        std::string defaultSink;
        std::vector<CPulseSink> sinks;
    } gathered;
    query.Finish(pa_context_get_server_info(
        query.context,
        [](pa_context*, const pa_server_info* info, void* user) {
            if (info && info->default_sink_name)
                static_cast<CGathered*>(user)->defaultSink = info->default_sink_name;
        },
        &gathered));
    query.Finish(pa_context_get_sink_info_list(
        query.context,
        [](pa_context*, const pa_sink_info* info, int eol, void* user) {
            if (eol || !info) return;
            static_cast<CGathered*>(user)->sinks.push_back(
                {info->name ? info->name : "", info->description ? info->description : ""});
        },
        &gathered));
    std::stable_partition(gathered.sinks.begin(), gathered.sinks.end(),
                          [&](const CPulseSink& sink) { return sink.name == gathered.defaultSink; });
    return gathered.sinks;
}

std::uint32_t CPulseDevice::QueueAheadFrames() const
{
    return CDeviceQueue::QueueAheadFrames(LatencyFrames());
}
