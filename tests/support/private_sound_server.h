// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

// A PulseAudio server of one test's own, with a null sink, which the test may
// kill in the middle of playing (as when a desktop's sound server crashes) and
// start again on the same address. The shared server of ./test stays untouched.
class CPrivateSoundServer {
public:
    CPrivateSoundServer() { Start(); }
    ~CPrivateSoundServer() { Kill(); }
    CPrivateSoundServer(const CPrivateSoundServer&) = delete;
    CPrivateSoundServer& operator=(const CPrivateSoundServer&) = delete;

    // For PULSE_SERVER.
    std::string Address() const { return "unix:" + dir.File("native"); }

    // True once clients can connect.
    bool Start()
    {
        const std::string folder = dir.path.string();
        pid = fork();
        if (pid == 0) {
            setenv("HOME", folder.c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", folder.c_str(), 1);
            setenv("PULSE_STATE_PATH", folder.c_str(), 1);
            const std::string socket =
                "--load=module-native-protocol-unix auth-anonymous=1 socket=" + folder + "/native";
            const std::string log = "--log-target=file:" + folder + "/log";
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--disallow-exit", "--use-pid-file=no", "--no-cpu-limit=true", "--realtime=no",
                   "--high-priority=no", "--disable-shm=yes", log.c_str(), socket.c_str(),
                   "--load=module-null-sink sink_name=private rate=44100 format=s16le channels=2 norewinds=1",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string ask = "PULSE_SERVER=" + Address() + " pactl info >/dev/null 2>&1";
        for (int i = 0; i < 100; ++i) {
            if (std::system(ask.c_str()) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // As a crash would: no goodbye to the clients.
    void Kill()
    {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        std::error_code ignored;
        std::filesystem::remove(dir.File("native"), ignored);
    }

    // True while some client has a stream open on this server.
    bool StreamOpen() const
    {
        const std::string ask =
            "PULSE_SERVER=" + Address() + " pactl list short sink-inputs 2>/dev/null | grep -q .";
        return std::system(ask.c_str()) == 0;
    }

private:
    CTempDir dir;
    pid_t pid = -1;
};
