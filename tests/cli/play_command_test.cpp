// SPDX-License-Identifier: MIT
// The built program playing into the sound server that ./test provides.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include <signal.h>

#include "tests/cli/cli_fixture.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/private_sound_server.h"

namespace {

using namespace std::chrono_literals;

// True once some program has a stream open on the server.
bool StreamOpen()
{
    FILE* list = popen("pactl list short sink-inputs 2>/dev/null", "r");
    if (!list) return false;
    char line[256];
    const bool any = std::fgets(line, sizeof line, list) != nullptr;
    pclose(list);
    return any;
}

class CliPlayTest : public CliTest {
protected:
    void SetUp() override { REQUIRE_SOUND_SERVER(); }

    // Five minutes of one quiet beat repeated, at 120 beats per minute.
    std::string WriteLongProject() const
    {
        return WriteRepeatedBeat("long.Tamborillo", 22050, std::vector<std::int16_t>(22050 * 2, 1), 600);
    }
};

TEST_F(CliPlayTest, PlaysUntilTheMusicEnds)
{
    const CResult result = RunBuiltProgram({"play", Project(), "--group", "1"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ""); // no beat display when standard error is not a terminal
}

// Stopped by a signal, the program ends cleanly (its own exit, the stream
// closed) with the status a shell gives a program that signal ended.
TEST_F(CliPlayTest, InterruptStopsTheMusicAndEndsCleanly)
{
    const std::string project = WriteLongProject();
    for (const auto& [signal, expected] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        const pid_t pid = StartProgram({"play", project});
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 200 && !StreamOpen(); ++i)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(200ms); // let the first beats reach the device
        kill(pid, signal);
        // A program that ignored the interrupt would play on for minutes.
        const std::optional<int> status = AwaitExit(pid, 10s);
        ASSERT_TRUE(status) << "still playing after the interrupt";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), expected);
        for (int i = 0; i < 40 && StreamOpen(); ++i)
            std::this_thread::sleep_for(50ms);
    }
}

TEST_F(CliPlayTest, ASoundServerThatGoesAwayEndsThePlayWithAMessage)
{
    CPrivateSoundServer server;
    const char* shared = std::getenv("PULSE_SERVER");
    const std::string before = shared ? shared : "";
    setenv("PULSE_SERVER", server.Address().c_str(), 1); // for the program started below
    const pid_t pid = StartProgram({"play", WriteLongProject()});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 200 && !server.StreamOpen(); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(server.StreamOpen());
    server.Kill();
    // A program that never noticed would play silence for five minutes.
    const std::optional<int> status = AwaitExit(pid, 10s);
    ASSERT_TRUE(status) << "still playing after its sound server went away";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const auto bytes = ReadBytes(ErrFile());
    const std::string err(bytes.begin(), bytes.end());
    // The tool's own line: it has ended, so no next play will try again.
    EXPECT_EQ(err,
              "tamborillo-cli: The sound output stopped working (the sound server may have gone away), so "
              "the music has stopped.\n");
    if (before.empty())
        unsetenv("PULSE_SERVER");
    else
        setenv("PULSE_SERVER", before.c_str(), 1);
}

// A chosen device that is not there: the sound goes to the default device,
// with one line that says so, and the music plays to its end.
TEST_F(CliPlayTest, AChosenDeviceThatIsGonePlaysThroughTheDefaultWithOneWarning)
{
    const CResult result = RunBuiltProgram({"play", Project(), "--audio", "pulse:no-such-sink"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.rfind("tamborillo-cli: The sound device \"no-such-sink\" (PulseAudio (or PipeWire)) "
                               "cannot be opened now, so the sound goes to that system's default device.",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

TEST_F(CliPlayTest, DevicesListsEachSystemAndTheDevicesOfThoseThatAnswer)
{
    const CResult result = RunBuiltProgram({"devices"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("pulse: PulseAudio (or PipeWire)\n  pulse:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("jack: JACK"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("alsa: ALSA"), std::string::npos) << result.out;
    const char* sink = std::getenv("TAMBORILLO_TEST_SINK");
    if (sink) {
        EXPECT_NE(result.out.find(std::string("pulse:") + sink), std::string::npos) << result.out;
    }
}

} // namespace
