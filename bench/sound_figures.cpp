// SPDX-License-Identifier: MIT
// The sound engine's figures on a real sound server, as tools/bench-compare
// prints them:
//   sound_figures first-sound [TRIALS]   a start to the first non-silent frame at
//                                        the sink's monitor (parec --latency-msec=5)
//   sound_figures edit [TRIALS]          an edit while 90 beats a minute play to the
//                                        first frame of it at the monitor
//   sound_figures gaps SECONDS BACKEND   noise played for SECONDS through pulse, alsa
//                                        or jack (JACK_DEFAULT_SERVER), recorded and
//                                        compared: the number of gaps
// Times are in milliseconds. The monitor is TAMBORILLO_TEST_SINK's, else the
// default sink's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/app_services.h"
#include "platform/sound_backends.h"
#include "platform/task_queue.h"
#include "sound/sound_output.h"
#include "tests/support/private_jack_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// An empty variable counts as unset. "@DEFAULT_MONITOR@" is the sound server's own alias, so no
// sink has to be looked up here.
std::string Monitor()
{
    const char* sink = std::getenv("TAMBORILLO_TEST_SINK");
    return sink && *sink ? std::string(sink) + ".monitor" : std::string("@DEFAULT_MONITOR@");
}

// parec writing the monitor into a pipe that a thread of its own reads all
// the time, noting when each block arrives.
class CTimedMonitor {
public:
    // If the pipe can't be made, pid and fd stay -1 and no thread starts: the destructor then has
    // nothing to undo and Await runs out its limit.
    CTimedMonitor()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            const std::string device = "--device=" + Monitor();
            execlp("parec", "parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                   "--latency-msec=5", device.c_str(), static_cast<char*>(nullptr));
            // Reached only when parec could not be started. _exit leaves the stdio buffers copied
            // from the parent unflushed; the pipe closes and ReadLoop ends.
            _exit(127);
        }
        // The parent's copy of the write end has to go, or read would never report the end of the
        // stream after parec exits.
        close(fds[1]);
        fd = fds[0];
        reader = std::thread([this] { ReadLoop(); });
        // Past the monitor's first, unreliable frames.
        std::this_thread::sleep_for(400ms);
    }
    ~CTimedMonitor()
    {
        // parec is ended and reaped first, then the thread is joined, and only then is the
        // descriptor closed, so ReadLoop never polls a closed one.
        if (pid > 0) {
            kill(pid, SIGINT);
            waitpid(pid, nullptr, 0);
        }
        stop = true;
        if (reader.joinable()) reader.join();
        if (fd >= 0) close(fd);
    }

    // The arrival time of the first sample after `after` that is the value
    // (or, with any, not zero); false when none comes within the limit.
    bool Await(bool any, std::int16_t value, Clock::time_point after, Clock::duration limit,
               Clock::time_point& when)
    {
        // The limit counts from this call, not from `after`. `block` keeps its place between
        // passes, so each pass looks only at blocks that came since the last one.
        const auto until = Clock::now() + limit;
        std::size_t block = 0;
        while (Clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (; block < blocks.size(); ++block) {
                    if (blocks[block].arrived < after) continue;
                    // A block runs to the start of the next; the newest runs to the end of the
                    // samples.
                    const std::size_t end =
                        block + 1 < blocks.size() ? blocks[block + 1].first : samples.size();
                    for (std::size_t i = blocks[block].first; i < end; ++i)
                        if (any ? samples[i] != 0 : samples[i] == value) {
                            // The time is that of the whole block, wherever in it the sample lies.
                            when = blocks[block].arrived;
                            return true;
                        }
                }
            }
            // Sleeps with the mutex released, so that ReadLoop can append.
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    // The samples that arrived between two times.
    std::vector<std::int16_t> Between(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::int16_t> out;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            // Blocks are taken whole, by arrival time, both limits included.
            if (blocks[b].arrived < from || blocks[b].arrived > to) continue;
            const std::size_t end = b + 1 < blocks.size() ? blocks[b + 1].first : samples.size();
            out.insert(out.end(), samples.begin() + std::ptrdiff_t(blocks[b].first),
                       samples.begin() + std::ptrdiff_t(end));
        }
        return out;
    }

private:
    struct CBlock {
        Clock::time_point arrived;
        // Index into `samples` of the block's first value, counting left and right separately.
        std::size_t first;
    };

    void ReadLoop()
    {
        std::int16_t buffer[2048];
        while (!stop.load()) {
            pollfd p{fd, POLLIN, 0};
            // The timeout bounds how long the destructor's join waits when nothing arrives: `stop`
            // is looked at again after 20 ms at most.
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            // Read before taking the lock, so that a long scan in Await can't make the block look
            // later than it was.
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex);
            // Pushed before its samples are added, while samples.size() is still the index of its
            // first one. Both happen under one lock, so a scan never sees a block without its
            // sound.
            blocks.push_back({now, samples.size()});
            samples.insert(samples.end(), buffer, buffer + n / 2);
        }
    }

    pid_t pid = -1;
    int fd = -1;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::vector<CBlock> blocks;
    std::thread reader;
};

// Beats whose value is read when they are mixed (so that an edit shows), which
// can be taken back as the engine asks.
class CEditableSource : public CSoundSource {
public:
    CEditableSource(int beats, int frames) : beatCount(beats), beat(std::size_t(frames) * 2)
    {
        silence.assign(beat.size(), 0);
    }
    int NextBuffer(const std::int16_t*& frames) override
    {
        // Calls past the end count too, so taking back covers the silent beats: with 12 beats and
        // 14 calls, TakeBack(3) leaves 11 and the next call sounds the last beat again.
        ++calls;
        if (calls > beatCount) {
            frames = silence.data();
            return 0;
        }
        // Filled anew at each call, which overwrites the beat handed out before.
        std::fill(beat.begin(), beat.end(), value);
        frames = beat.data();
        return 1;
    }
    bool TakeBack(int count) override
    {
        // All or nothing: a count beyond what was given changes nothing.
        if (count > calls) return false;
        calls -= count;
        return true;
    }
    int TakeBackLimit() const override { return calls; }

    std::int16_t value = 1000;
    int beatCount, calls = 0;
    std::vector<std::int16_t> beat, silence;
};

// Reports go to stderr, which keeps stdout for the figures. Fatal ends the process, and questions
// are answered no without asking.
class CQuietReports : public CAppServices {
public:
    void Warning(const char* caption, const char* text) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
    void Fatal(const char* caption, const char* text) override
    {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        std::exit(1);
    }
    bool Confirm(const char*, const char*) override { return false; }
};

// Runs the queue in slices of 5 ms, testing `done` between them. It doesn't tell whether `done` or
// the limit ended it, so callers check for themselves.
template <typename F> void RunUntil(CTaskQueue& queue, F done, Clock::duration limit)
{
    const auto until = Clock::now() + limit;
    while (!done() && Clock::now() < until)
        queue.RunFor(5ms);
}

int FirstSound(int trials)
{
    CTaskQueue queue;
    CChosenSoundDevice device(WithEnvironment({CAudioBackend::Pulse, ""}));
    CAmplification amp;
    CSoundOutput engine(device, queue.Poster(), amp);
    CTimedMonitor monitor;
    std::vector<double> times;
    for (int t = 0; t < trials; ++t) {
        CEditableSource source(8, 2205);
        const auto idle = Clock::now() + 400ms; // idle between clicks: the stream has ended
        RunUntil(
            queue, [&] { return Clock::now() >= idle; }, 1s);
        // Taken before AddSource, so the cost of starting the stream is part of the figure.
        const auto start = Clock::now();
        engine.AddSource(2205, &source);
        Clock::time_point heard;
        std::atomic<bool> found{false};
        // Await blocks, and this thread has to keep running the engine's queue, so the listening
        // gets a thread of its own.
        std::thread waiter([&] { found = monitor.Await(true, 0, start, 2s, heard); });
        // The source lives for this trial only, so the engine gets time to finish with it and
        // release its ring before the next.
        RunUntil(
            queue, [&] { return !engine.IsPlaying() && !engine.RingPrepared(); }, 3s);
        // `heard` is a plain variable, written by the waiter: it may be read only after the join.
        waiter.join();
        // A trial in which nothing was heard is left out, and the printed count shows it.
        if (found) times.push_back(Ms(heard - start));
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) return 1;
    std::printf("first-sound median %.1f max %.1f ms (%zu trials)\n", times[times.size() / 2], times.back(),
                times.size());
    return 0;
}

int Edit(int trials)
{
    constexpr int kBeat = 29400; // 90 beats a minute
    CTaskQueue queue;
    CChosenSoundDevice device(WithEnvironment({CAudioBackend::Pulse, ""}));
    CAmplification amp;
    CSoundOutput engine(device, queue.Poster(), amp);
    CTimedMonitor monitor;
    double worstOverBeat = -1e9;
    std::vector<double> delays;
    for (int t = 0; t < trials; ++t) {
        // Twelve beats last 8 s, longer than the latest edit point (1.3 s) and the 3 s of
        // listening together.
        CEditableSource source(12, kBeat);
        engine.AddSource(kBeat, &source);
        // Somewhere in a beat: a different point each trial.
        const auto at = Clock::now() + std::chrono::milliseconds(700 + (97 * t) % 600);
        RunUntil(
            queue, [&] { return Clock::now() >= at; }, 2s);
        // A value of its own for each trial, different from the source's initial 1000, so sound
        // left from before can't pass for this edit.
        const std::int16_t edited = std::int16_t(2000 + t);
        const auto edit = Clock::now();
        // Set before Remix, since the source reads the value as a beat is mixed.
        source.value = edited;
        engine.Remix();
        Clock::time_point heard;
        std::atomic<bool> found{false}, over{false};
        std::thread waiter([&] {
            found = monitor.Await(false, edited, edit, 3s, heard);
            // Set whether or not the value was found, so the queue loop below ends with the
            // search.
            over = true;
        });
        RunUntil(
            queue, [&] { return over.load(); }, 4s);
        waiter.join();
        engine.Stop();
        RunUntil(
            queue, [&] { return !engine.RingPrepared(); }, 2s);
        if (!found) continue;
        const double delay = Ms(heard - edit);
        delays.push_back(delay);
        // Negative when the edit was heard within a beat: 500 ms against 666.7 gives -166.7.
        worstOverBeat = std::max(worstOverBeat, delay - 1000.0 * kBeat / 44100);
    }
    std::sort(delays.begin(), delays.end());
    if (delays.empty()) return 1;
    std::printf("edit-heard median %.1f max %.1f ms; worst beyond one beat (%.1f ms) %.1f ms (%zu trials)\n",
                delays[delays.size() / 2], delays.back(), 1000.0 * kBeat / 44100, worstOverBeat,
                delays.size());
    return 0;
}

int Gaps(int seconds, const std::string& backend)
{
    const auto chosen = BackendNamed(backend);
    if (!chosen) return 2;
    constexpr int kBeat = 4410;
    // Ten beats of 4410 frames make a second.
    const int beats = seconds * 10;
    // Noise that is never zero, so that any silence in it is a gap.
    std::vector<std::int16_t> sound(std::size_t(kBeat) * 2 * 64);
    std::uint32_t state = 99;
    for (auto& s : sound) {
        state = state * 1664525u + 1013904223u;
        // The shift leaves 14 bits and the OR sets one of them, so values lie between 256 and
        // 16383.
        s = std::int16_t((state >> 18) | 0x100);
    }
    // Repeats the 64 beats of noise (6.4 s) until `beats` have been given, then returns silence
    // and 0.
    struct CNoise : CSoundSource {
        const std::vector<std::int16_t>* sound = nullptr;
        int beats = 0, at = 0;
        std::vector<std::int16_t> silence = std::vector<std::int16_t>(2 * kBeat, 0);
        int NextBuffer(const std::int16_t*& frames) override
        {
            if (at >= beats) {
                frames = silence.data();
                return 0;
            }
            frames = sound->data() + std::size_t(at++ % 64) * kBeat * 2;
            return 1;
        }
    } noise;
    noise.sound = &sound;
    noise.beats = beats;

    CTaskQueue queue;
    // The backend named on the command line is passed as it is, without WithEnvironment.
    CChosenSoundDevice device(CAudioChoice{*chosen, ""});
    CAmplification amp;
    std::vector<std::int16_t> heard;
    if (*chosen == CAudioBackend::Jack) {
        CJackRecorder recorder(std::size_t(seconds + 5) * 48000);
        CSoundOutput engine(device, queue.Poster(), amp);
        // Connected once the engine exists and before the source is added, so the recording has
        // the start of the piece.
        recorder.ConnectTamborillo();
        std::this_thread::sleep_for(200ms);
        engine.AddSource(kBeat, &noise);
        RunUntil(
            queue, [&] { return !engine.IsPlaying() && !engine.RingPrepared(); },
            std::chrono::seconds(seconds + 10));
        heard = recorder.Samples();
    } else {
        CTimedMonitor monitor;
        CSoundOutput engine(device, queue.Poster(), amp);
        const auto from = Clock::now();
        engine.AddSource(kBeat, &noise);
        RunUntil(
            queue, [&] { return !engine.IsPlaying() && !engine.RingPrepared(); },
            std::chrono::seconds(seconds + 10));
        // Lets the last of the sound come through parec before the recording is cut.
        std::this_thread::sleep_for(300ms);
        heard = monitor.Between(from, Clock::now());
    }
    // Gaps: silence inside the piece (the noise is never zero).
    std::size_t start = 0;
    // Skips the silence before the sound starts. In a wholly silent recording nothing is left to
    // compare, and the length prints as 0.0 s.
    while (start < heard.size() && heard[start] == 0)
        ++start;
    // Stops at the piece's own length, so the silence after it isn't counted.
    const std::size_t end = std::min(heard.size(), start + std::size_t(beats) * kBeat * 2);
    int gaps = 0;
    // A run of zeros counts once, at its first: 5, 0, 0, 7, 0 makes two gaps.
    for (std::size_t i = start; i < end; ++i)
        if (heard[i] == 0 && (i == start || heard[i - 1] != 0)) ++gaps;
    std::printf("gaps %d in %.1f s through %s\n", gaps, double(end - start) / 2 / 44100, backend.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CQuietReports reports;
    InstallAppServices(&reports);
    const std::string what = argc > 1 ? argv[1] : "";
    // Stays 2 for an unknown command or for gaps without both its arguments.
    int status = 2;
    // Text that isn't a number becomes 0 trials, which FirstSound and Edit answer with status 1.
    if (what == "first-sound") status = FirstSound(argc > 2 ? std::atoi(argv[2]) : 20);
    if (what == "edit") status = Edit(argc > 2 ? std::atoi(argv[2]) : 10);
    if (what == "gaps" && argc > 3) status = Gaps(std::atoi(argv[2]), argv[3]);
    // Uninstalled while `reports` still exists, as it is a local of main.
    InstallAppServices(nullptr);
    return status;
}
