// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

// A PipeWire of one test's own, with pipewire-pulse, a session manager, a bus
// of its own and a null sink at 44.1 kHz, in a private runtime folder: the
// test's clients reach it through PULSE_SERVER. Stops only what it started.
class CPrivatePipeWire {
public:
    // A failed start is kept in started instead of being reported here, so a test asks Started
    // first and reads Why when it is false. Processes launched before the failure stay in pids
    // until the destructor stops them.
    CPrivatePipeWire() { started = Start(); }
    ~CPrivatePipeWire() { Stop(); }
    CPrivatePipeWire(const CPrivatePipeWire&) = delete;
    CPrivatePipeWire& operator=(const CPrivatePipeWire&) = delete;

    static bool Installed()
    {
        return std::system(
                   "command -v pipewire >/dev/null 2>&1 && command -v pipewire-pulse >/dev/null 2>&1 && "
                   "command -v wireplumber >/dev/null 2>&1 && command -v dbus-daemon >/dev/null 2>&1") == 0;
    }

    bool Started() const { return started; }
    // For PULSE_SERVER.
    std::string Address() const { return "unix:" + dir.File("pulse/native"); }
    std::string Why() const { return why; }

    // A command run against this server (pactl, parec).
    std::string Env() const { return "PULSE_SERVER=" + Address() + " "; }

private:
    // Remembers each forked child in pids so that Stop can end it. A returned pid does not prove
    // that the program runs: a failed execvp only makes the child exit with 127.
    pid_t Spawn(const std::vector<std::string>& argv)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            // Every process gets the same folder, so they find each other's sockets there and not
            // those of the user's own session.
            const std::string folder = dir.path.string();
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            setenv("PIPEWIRE_RUNTIME_DIR", folder.c_str(), 1);
            setenv("HOME", folder.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/bus").c_str(), 1);
            // The shared PulseAudio server's folders are not this server's.
            unsetenv("PULSE_SERVER");
            unsetenv("PULSE_RUNTIME_PATH");
            unsetenv("PULSE_STATE_PATH");
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // Leaves without running the exit handlers or flushing the stdio buffers copied from
            // the test process.
            _exit(127);
        }
        if (pid > 0) pids.push_back(pid);
        return pid;
    }

    bool Run(const std::string& command) const
    {
        // In a pipeline the server address applies to the first command and the redirection to the
        // last, whose exit status decides the result.
        return std::system((Env() + command + " >/dev/null 2>&1").c_str()) == 0;
    }

    bool Start()
    {
        if (!Installed()) {
            why = "pipewire, pipewire-pulse, wireplumber or dbus-daemon is not installed";
            return false;
        }
        // The order matters: the bus address is already in the environment of the later processes,
        // and wireplumber and pipewire-pulse are clients of pipewire.
        Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
               "--address=unix:path=" + dir.File("bus")});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Spawn({"pipewire"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Spawn({"wireplumber"});
        Spawn({"pipewire-pulse"});
        // Up to 100 tries with 50 ms between them, so about 5 s plus the time pactl takes. The
        // check after the loop tells an answer from a timeout.
        for (int i = 0; i < 100 && !Run("pactl info"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!Run("pactl info")) {
            why = "the private PipeWire did not answer at " + Address();
            return false;
        }
        // A graph at the system's rate, and a sink of our own to record from.
        const std::string folder = dir.path.string();
        // pw-metadata talks to PipeWire itself, so it needs the runtime folder where Run would
        // give it only PULSE_SERVER.
        const std::string pw = "XDG_RUNTIME_DIR=" + folder + " PIPEWIRE_RUNTIME_DIR=" + folder + " ";
        (void)std::system((pw + "pw-metadata -n settings 0 clock.force-rate 44100 >/dev/null 2>&1").c_str());
        if (!Run("pactl load-module module-null-sink sink_name=private rate=44100 channels=2 format=s16le") ||
            !Run("pactl set-default-sink private")) {
            why = "the private PipeWire took no sink";
            return false;
        }
        for (int i = 0; i < 40 && !Run("pactl list short sinks | grep -q private"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }

    void Stop()
    {
        // Newest first, so that clients end before the servers they use. Each has about 100 x 20
        // ms = 2 s to end after SIGTERM.
        for (auto it = pids.rbegin(); it != pids.rend(); ++it) {
            kill(*it, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && waitpid(*it, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Zero means the child still runs. One already reaped in the loop gives -1 here, so
            // its pid is not signalled again.
            if (waitpid(*it, &status, WNOHANG) == 0) {
                kill(*it, SIGKILL);
                waitpid(*it, &status, 0);
            }
        }
        pids.clear();
    }

    // The destructor's body calls Stop before members are destroyed, so the processes are stopped
    // before this folder object goes.
    CTempDir dir;
    std::vector<pid_t> pids;
    bool started = false;
    std::string why;
};
