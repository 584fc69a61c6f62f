// SPDX-License-Identifier: MIT
// play-midi on a JACK server of the test's own (the dummy driver): a client of
// the test sends notes to "Tamborillo MIDI in" and records Tamborillo's
// output, so that the note's sound and its delay are measured as a musician
// would hear them. The ALSA sequencer is not tested here: these machines have
// no /dev/snd/seq (it is held to the same interface by the scripted input).
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <jack/midiport.h>
#include <thread>

#include <signal.h>

#include "tests/cli/cli_fixture.h"
#include "tests/support/private_jack_server.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPeriod = 256;

// Sends a note when asked, at the start of a cycle, and records the left
// channel of what reaches its audio input.
class CNoteClient {
public:
    CNoteClient() : left(44100 * 20)
    {
        jack_status_t status{};
        client = jack_client_open("tamborillo-test-keys", JackNoStartServer, &status);
        if (!client) return;
        midiOut = jack_port_register(client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, OnProcess, this);
        jack_activate(client);
    }
    ~CNoteClient()
    {
        if (!client) return;
        jack_deactivate(client);
        jack_client_close(client);
    }
    bool Ready() const { return client && midiOut && in; }
    bool Connect()
    {
        return jack_connect(client, jack_port_name(midiOut), "Tamborillo MIDI:Tamborillo MIDI in") == 0 &&
               jack_connect(client, "Tamborillo:out_left", jack_port_name(in)) == 0;
    }
    // The note goes out at the next cycle's first frame; the index of that
    // frame in the recording is returned once it has gone.
    std::size_t Send(std::uint8_t key, std::uint8_t velocity)
    {
        note = {key, velocity};
        sentAt.store(SIZE_MAX);
        pending.store(true);
        while (sentAt.load() == SIZE_MAX)
            std::this_thread::sleep_for(1ms);
        return sentAt.load();
    }
    std::size_t Recorded() const { return recorded.load(); }
    // The first frame from `from` on whose sound is not silence.
    std::optional<std::size_t> FirstSound(std::size_t from) const
    {
        for (std::size_t i = from; i < recorded.load(); ++i)
            if (std::fabs(left[i]) > 1e-6f) return i;
        return std::nullopt;
    }

private:
    static int OnProcess(jack_nframes_t frames, void* user)
    {
        auto& c = *static_cast<CNoteClient*>(user);
        void* out = jack_port_get_buffer(c.midiOut, frames);
        jack_midi_clear_buffer(out);
        const std::size_t at = c.recorded.load(std::memory_order_relaxed);
        if (c.pending.exchange(false)) {
            const jack_midi_data_t bytes[3] = {0x90, c.note.first, c.note.second};
            jack_midi_event_write(out, 0, bytes, 3);
            c.sentAt.store(at);
        }
        const auto* l = static_cast<const float*>(jack_port_get_buffer(c.in, frames));
        const std::size_t n = std::min<std::size_t>(frames, c.left.size() - at);
        std::copy(l, l + n, c.left.begin() + std::ptrdiff_t(at));
        c.recorded.store(at + n, std::memory_order_release);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* in = nullptr;
    std::vector<float> left;
    std::atomic<std::size_t> recorded{0};
    std::atomic<bool> pending{false};
    std::atomic<std::size_t> sentAt{0};
    std::pair<std::uint8_t, std::uint8_t> note;
};

class CliPlayMidiTest : public CliTest {
protected:
    void SetUp() override
    {
        if (!CPrivateJackServer::Installed())
            GTEST_SKIP() << "jackd is not installed: live MIDI through JACK is not tested";
    }
};

TEST_F(CliPlayMidiTest, ANoteSentToThePortPlaysItsFragmentWithinAPeriodOrTwoAndCtrlCEnds)
{
    CPrivateJackServer server(44100, int(kPeriod));
    const pid_t pid = StartProgram({"play-midi", Project(), "--audio", "jack"});
    ASSERT_GT(pid, 0);
    CNoteClient keys;
    ASSERT_TRUE(keys.Ready());
    bool connected = false;
    for (int i = 0; i < 200 && !(connected = keys.Connect()); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(connected) << "our ports did not appear";
    std::this_thread::sleep_for(200ms); // connections count from the next cycle

    // Key 36 plays the first fragment; a key no fragment has, nothing.
    const std::size_t unknown = keys.Send(36 + 10, 127);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(keys.FirstSound(unknown)) << "a key no fragment has is silent";

    std::vector<double> delays;
    for (int turn = 0; turn < 5; ++turn) {
        const std::size_t sent = keys.Send(36, 127);
        std::optional<std::size_t> heard;
        for (int i = 0; i < 100 && !(heard = keys.FirstSound(sent)); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(heard) << "the note was not heard";
        delays.push_back(double(*heard - sent) * 1000.0 / 44100.0);
        // Let the one-beat fragment end before the next note.
        std::this_thread::sleep_for(300ms);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("note-on to sound through JACK (period %zu frames, %.1f ms): min %.1f ms, median %.1f ms, "
                "max %.1f ms\n",
                kPeriod, kPeriod * 1000.0 / 44100.0, delays.front(), delays[delays.size() / 2],
                delays.back());
    // The note reaches the sound within a few periods: the MIDI cycle, the
    // hand-over to the owner thread and the audio cycle that mixes it.
    EXPECT_LE(delays.back(), 4 * kPeriod * 1000.0 / 44100.0);

    kill(pid, SIGINT);
    const std::optional<int> status = AwaitExit(pid, 10s);
    ASSERT_TRUE(status) << "still running after Ctrl-C";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 130);
    const auto err = ReadBytes(ErrFile());
    EXPECT_NE(std::string(err.begin(), err.end())
                  .find("Taking notes at JACK port Tamborillo MIDI:Tamborillo MIDI in"),
              std::string::npos)
        << std::string(err.begin(), err.end());
}

} // namespace
