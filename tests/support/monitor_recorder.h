// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Recording what reaches the test sink of the sound server that ./test
// provides, for tests that play through the real device.

inline bool SoundServerRuns()
{
    return std::system("pactl info >/dev/null 2>&1") == 0;
}

// ./test says so when it has provided a server: then one that cannot be reached
// is a failure, never a reason to skip.
inline bool SoundServerRequired()
{
    const char* required = std::getenv("TAMBORILLO_SOUND_REQUIRED");
    return required && std::string(required) == "1";
}

// Skips the test when there is no sound server to play into, or fails it when
// ./test provided one that is gone.
#define REQUIRE_SOUND_SERVER()                                                                               \
    do {                                                                                                     \
        if (!SoundServerRuns()) {                                                                            \
            if (SoundServerRequired()) FAIL() << "the sound server that ./test started cannot be reached";   \
            GTEST_SKIP()                                                                                     \
                << "No sound server could be reached (pactl info failed): the real device path is not "      \
                   "tested here. ./test starts one when pulseaudio is installed.";                           \
        }                                                                                                    \
    } while (false)

inline std::string MonitorName()
{
    const char* sink = std::getenv("TAMBORILLO_TEST_SINK");
    return sink && *sink ? std::string(sink) + ".monitor" : std::string("@DEFAULT_MONITOR@");
}

// parec writing the monitor's raw frames into a file until it is stopped.
class CMonitorRecorder {
public:
    // monitor: the source to record, or the test sink's monitor.
    explicit CMonitorRecorder(const std::filesystem::path& file, std::string monitor = MonitorName())
        : path(file)
    {
        pid = fork();
        if (pid == 0) {
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDOUT_FILENO);
            const std::string device = "--device=" + monitor;
            execlp("parec", "parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                   "--latency-msec=10", device.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~CMonitorRecorder() { Stop(); }

    // Waits until the monitor's frames arrive; false if they never do. The
    // first few tens of milliseconds of a monitor of an idle sink are not to
    // be trusted (a stream that starts then loses its first frames in the
    // recording, not at the sink), so the wait goes on a little past them.
    bool WaitUntilRecording() const
    {
        for (int i = 0; i < 100; ++i) {
            std::error_code error;
            if (std::filesystem::file_size(path, error) > 4096) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Stop()
    {
        if (pid <= 0) return;
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    std::vector<std::int16_t> Samples() const
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
        return samples;
    }

private:
    std::filesystem::path path;
    pid_t pid = -1;
};

// The samples from the first sound on (the noise the tests play is never zero).
inline std::vector<std::int16_t> FromFirstSound(const std::vector<std::int16_t>& samples)
{
    std::size_t start = 0;
    while (start < samples.size() && samples[start] == 0)
        ++start;
    start &= ~std::size_t(1); // a frame begins with its left sample
    return {samples.begin() + std::ptrdiff_t(start), samples.end()};
}
