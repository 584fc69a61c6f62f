// SPDX-License-Identifier: MIT
// The engine through the JACK backend, on a JACK server of the test's own
// (the dummy driver), recorded by a client of the test at Tamborillo's ports.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "platform/jack_device.h"
#include "platform/sound_backends.h"
#include "platform/task_queue.h"
#include "sound/rate_converter.h"
#include "sound/sound_output.h"
#include "tests/support/noise_source.h"
#include "tests/support/private_jack_server.h"
#include "tests/support/recording_services.h"

namespace {

using namespace std::chrono_literals;

// Plays generated sound through the engine into a private JACK server and compares what a
// recording client hears with what was sent; further tests stop the server in mid-play and open
// the chosen device. Buffer returns and device loss reach the engine as tasks on a CTaskQueue, so
// the test thread has to run that queue, which RunUntil does in short slices. In the tests that
// play, the queue, device and source are declared before the engine and so outlive it. Where a
// recording is compared, the engine's scope is closed first.
class JackDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!CPrivateJackServer::Installed())
            GTEST_SKIP() << "jackd is not installed: the JACK backend is not tested";
    }

    // done is asked before the queue runs, so a condition that already holds returns at once. The
    // deadline is looked at only between slices of 20 ms, and passing it gives false instead of
    // failing the test, so callers assert the result.
    template <typename F> static bool RunUntil(CTaskQueue& queue, F done, std::chrono::seconds limit = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            queue.RunFor(20ms);
        }
        return true;
    }

    static std::vector<std::int16_t> FromFirstSound(const std::vector<std::int16_t>& samples)
    {
        std::size_t start = 0;
        while (start < samples.size() && samples[start] == 0)
            ++start;
        // Round down to a whole frame: if the sound's first left sample is 0, the search stops on
        // the right one, say index 7, and starting there would swap the channels. 7 becomes 6.
        start &= ~std::size_t(1);
        return {samples.begin() + std::ptrdiff_t(start), samples.end()};
    }
};

// At the system's own rate every frame arrives as it was mixed, and beats far
// shorter than the server's period follow each other without a gap.
TEST_F(JackDeviceTest, TheStreamArrivesFrameForFrameWhateverTheBeat)
{
    CPrivateJackServer server;
    for (const int beat : {16, 64, 256, 4410}) {
        SCOPED_TRACE(testing::Message() << "beats of " << beat << " frames");
        CScopedRecorder reports;
        CTaskQueue queue;
        CJackDevice device("", CProcessKind::Own, MakeRateConverter);
        CAmplification amp;
        // The division drops the remainder: beats of 16 give 2756 beats, which is 44096 frames.
        CNoiseSource source(44100 / beat, beat); // about a second
        CJackRecorder recorder(44100 * 4);
        ASSERT_TRUE(recorder.Ready());
        {
            CSoundOutput engine(device, queue.Poster(), amp);
            ASSERT_TRUE(recorder.ConnectTamborillo());
            std::this_thread::sleep_for(100ms); // a connection counts from the server's next cycle
            const auto connected = [&](const char* port, const char* to) {
                const auto all = recorder.ConnectionsOf(port);
                return std::find(all.begin(), all.end(), to) != all.end();
            };
            EXPECT_TRUE(connected("Tamborillo:out_left", "system:playback_1"));
            EXPECT_TRUE(connected("Tamborillo:out_right", "system:playback_2"));
            engine.AddSource(beat, &source);
            // The music's end alone is not enough: the ring stays prepared until its buffers have
            // come back through the queue.
            ASSERT_TRUE(RunUntil(queue, [&] { return !engine.IsPlaying() && !engine.RingPrepared(); }));
        }
        EXPECT_TRUE(reports->reports.empty());
        const std::vector<std::int16_t> heard = FromFirstSound(recorder.Samples());
        ASSERT_GE(heard.size(), source.sound.size());
        for (std::size_t i = 0; i < source.sound.size(); ++i)
            ASSERT_EQ(heard[i], source.sound[i]) << "first difference at sample " << i;
        for (std::size_t i = source.sound.size(); i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0) << "sound after the end at sample " << i;
    }
}

// A server at 48 kHz: the converter keeps a tone's pitch and level.
TEST_F(JackDeviceTest, AtAnotherRateAToneKeepsItsPitchAndLevel)
{
    CPrivateJackServer server(48000);
    CScopedRecorder reports;
    CTaskQueue queue;
    CJackDevice device("", CProcessKind::Own, MakeRateConverter);
    CAmplification amp;
    // Ten beats of 4410 frames are one second; the loop overwrites the noise with the same tone in
    // both channels.
    CNoiseSource tone(10, 4410);
    for (std::size_t f = 0; f < tone.sound.size() / 2; ++f) // 1 kHz at 44.1 kHz, a third of full scale
        tone.sound[2 * f] = tone.sound[2 * f + 1] =
            std::int16_t(std::lrint(10000 * std::sin(2 * M_PI * 1000.0 * double(f) / 44100.0)));
    CJackRecorder recorder(48000 * 4);
    ASSERT_EQ(recorder.Rate(), 48000u);
    {
        CSoundOutput engine(device, queue.Poster(), amp);
        EXPECT_EQ(device.ServerRate(), 48000u);
        ASSERT_TRUE(recorder.ConnectTamborillo());
        std::this_thread::sleep_for(100ms);
        engine.AddSource(4410, &tone);
        ASSERT_TRUE(RunUntil(queue, [&] { return !engine.IsPlaying() && !engine.RingPrepared(); }));
    }
    const std::vector<float> left = recorder.Left();
    std::size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 1e-4f)
        ++start;
    // The middle half second, away from the converter's start and end.
    const std::size_t from = start + 12000, to = from + 24000;
    // Also catches a silent recording: start then equals the size and the window lies past the
    // end.
    ASSERT_LT(to, left.size());
    int crossings = 0;
    float peak = 0;
    for (std::size_t i = from; i < to; ++i) {
        // A sine changes sign twice a cycle, so 1 kHz gives about 1000 changes in these 24000
        // frames, and 1000 / 2 / 0.5 s is 1000 Hz again.
        if ((left[i - 1] < 0) != (left[i] < 0)) ++crossings;
        peak = std::max(peak, std::fabs(left[i]));
    }
    const double hertz = crossings / 2.0 / (double(to - from) / 48000.0);
    EXPECT_NEAR(hertz, 1000.0, 10.0);
    // Full scale is 1.0 in the recording and 32768 in the source. At 48 frames a cycle some sample
    // falls within about 0.2% of the crest, well inside the tolerance of 3%.
    EXPECT_NEAR(peak * 32768.0f, 10000.0f, 300.0f);
    EXPECT_TRUE(reports->reports.empty());
}

TEST_F(JackDeviceTest, AServerThatGoesAwayIsNoticedAndTheNextPlayReachesItAgain)
{
    CPrivateJackServer server;
    CScopedRecorder reports;
    CTaskQueue queue;
    CJackDevice device("", CProcessKind::Own, MakeRateConverter);
    CAmplification amp;
    // 100 beats of 4410 frames last 10 seconds, so the music is still going when the server stops
    // after 200 ms.
    CNoiseSource source(100, 4410);
    CSoundOutput engine(device, queue.Poster(), amp);
    engine.AddSource(4410, &source);
    queue.RunFor(200ms);
    server.Stop();
    ASSERT_TRUE(RunUntil(
        queue, [&] { return engine.DeviceLost(); }, 10s));
    EXPECT_FALSE(engine.IsPlaying());
    ASSERT_EQ(reports->Warnings().size(), 1u);
    ASSERT_TRUE(server.Start());
    source.cursor = 0;
    engine.AddSource(4410, &source);
    // AddSource alone has to open the device again; the test makes no other call for it.
    EXPECT_TRUE(engine.HasDevice());
    EXPECT_TRUE(engine.IsPlaying());
    engine.Stop();
    ASSERT_TRUE(RunUntil(queue, [&] { return !engine.RingPrepared(); }));
}

// The device the programs open: a running JACK server is the first choice;
// TAMBORILLO_AUDIO overrides; ports that are not there fall back to the
// system's with one warning, and the choice is kept.
TEST_F(JackDeviceTest, TheChosenDevicePrefersARunningServerAndFallsBackOnceToItsDefault)
{
    CPrivateJackServer server;
    CScopedRecorder reports;
    const auto opened = [](CChosenSoundDevice& device) {
        const DeviceResult result = device.Open(CWaveFormat{}, [](CWaveHeader*) {});
        // Read before Close, while the device is still open; a failed open has nothing to close.
        std::optional<CAudioBackend> backend = device.OpenBackend();
        if (result == DeviceResult::Ok) (void)device.Close();
        return backend;
    };
    CChosenSoundDevice automatic;
    EXPECT_EQ(opened(automatic), CAudioBackend::Jack);
    EXPECT_TRUE(reports->reports.empty());

    CChosenSoundDevice gone(CAudioChoice{CAudioBackend::Jack, "nobody:left,nobody:right"});
    EXPECT_EQ(opened(gone), CAudioBackend::Jack);
    EXPECT_EQ(gone.OpenDeviceName(), "");
    ASSERT_EQ(reports->Warnings().size(), 1u);
    EXPECT_NE(reports->Warnings()[0].find("\"nobody:left,nobody:right\" (JACK) cannot be opened"),
              std::string::npos)
        << reports->Warnings()[0];
    EXPECT_EQ(opened(gone), CAudioBackend::Jack);
    EXPECT_EQ(reports->Warnings().size(), 1u) << "told once";
    EXPECT_EQ(gone.Choice().device, "nobody:left,nobody:right") << "the choice is kept";

    // The variable is set only while the choice is built, so later tests in this process do not
    // see it. It replaces the whole choice: the JACK name x does not carry over to ALSA.
    setenv(kAudioEnvironment, "alsa", 1);
    CChosenSoundDevice overridden(WithEnvironment(CAudioChoice{CAudioBackend::Jack, "x"}));
    unsetenv(kAudioEnvironment);
    EXPECT_EQ(overridden.Choice(), (CAudioChoice{CAudioBackend::Alsa, ""}));
}

} // namespace
