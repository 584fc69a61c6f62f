// SPDX-License-Identifier: MIT
// What the native PulseAudio stream shows the server: its name, icon and role
// while it plays, and no stream at all while nothing plays, so that the sink
// can go idle and suspend.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/pulse_device.h"
#include "platform/task_queue.h"
#include "sound/sound_output.h"
#include "tests/support/command_output.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/recording_services.h"

namespace {

using namespace std::chrono_literals;

class CSteadySource : public CSoundSource {
public:
    int NextBuffer(const std::int16_t*& frames) override
    {
        frames = beat.data();
        return beatsLeft-- > 0 ? 1 : 0;
    }
    std::vector<std::int16_t> beat = std::vector<std::int16_t>(4410 * 2, 100);
    int beatsLeft = 10;
};

TEST(PulseDevice, AStreamNamesTheProgramAndItsMusicAndGoesWhenTheMusicEnds)
{
    REQUIRE_SOUND_SERVER();
    CScopedRecorder reports;
    CTaskQueue queue;
    CPulseDevice device;
    CAmplification amp;
    CSoundOutput engine(device, queue.Poster(), amp);
    EXPECT_TRUE(device.Idle()) << "opened, nothing plays: no stream on the server";
    // 20 ms asked; the server grants about that.
    EXPECT_GE(device.LatencyFrames(), 441u);
    EXPECT_LE(device.LatencyFrames(), 1764u);

    CSteadySource source;
    engine.AddSource(4410, &source);
    queue.RunFor(200ms);
    const std::string inputs = Capture("pactl list sink-inputs 2>/dev/null");
    EXPECT_NE(inputs.find("application.name = \"Tamborillo\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("application.icon_name = \"tamborillo\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("media.role = \"music\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("media.name = \"Tamborillo\""), std::string::npos) << inputs;
    EXPECT_FALSE(device.Idle());

    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         (engine.IsPlaying() || engine.RingPrepared() || !device.Idle()) &&
         std::chrono::steady_clock::now() < deadline;)
        queue.RunFor(20ms);
    EXPECT_TRUE(device.Idle()) << "the stream ends once its sound has played";
    EXPECT_EQ(Capture("pactl list short sink-inputs 2>/dev/null | grep -c Tamborillo || true"), "0\n");
    EXPECT_TRUE(reports->reports.empty());
}

// A sink that runs long blocks while only corked streams are on it (a null
// sink that rewinds) first asks for the sound seconds after the stream starts
// again: late, but no lost device.
TEST(PulseDevice, ASinkThatAsksLateAfterAPauseIsNoLostDevice)
{
    REQUIRE_SOUND_SERVER();
    const std::string sink = "tamborillo_blocks_" + std::to_string(getpid());
    const std::string module =
        Capture("pactl load-module module-null-sink sink_name=" + sink + " 2>/dev/null");
    if (module.empty()) GTEST_SKIP() << "the server takes no second null sink";
    {
        CScopedRecorder reports;
        CTaskQueue queue;
        CPulseDevice device(sink);
        CAmplification amp;
        CSoundOutput engine(device, queue.Poster(), amp);
        CSteadySource source;
        engine.AddSource(4410, &source);
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             (engine.IsPlaying() || engine.RingPrepared()) && std::chrono::steady_clock::now() < deadline;)
            queue.RunFor(20ms);
        EXPECT_FALSE(engine.IsPlaying() || engine.RingPrepared()) << "the music played to its end";
        EXPECT_TRUE(reports->reports.empty()) << "no lost device: " << reports->reports.front().text;
    }
    (void)Capture("pactl unload-module " + module);
}

TEST(PulseDevice, ASinkThatIsNotThereIsNoDevice)
{
    REQUIRE_SOUND_SERVER();
    CPulseDevice device("no-such-sink");
    EXPECT_EQ(device.Open(CWaveFormat{}, [](CWaveHeader*) {}), DeviceResult::NoDevice);
    EXPECT_FALSE(device.IsOpen());
}

} // namespace
