// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <jack/jack.h>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sound_backends.h"

// A JACK server of one test's own, with the dummy driver, under a name no
// other test (nor another checkout's tests) uses; clients reach it through
// JACK_DEFAULT_SERVER, which it sets for its life. Never the default server.
class CPrivateJackServer {
public:
    explicit CPrivateJackServer(int serverRate = 44100, int periodFrames = 256)
        : name("tamborillo-test-" + std::to_string(getpid()) + "-" + std::to_string(Counter()++)),
          rate(serverRate), period(periodFrames)
    {
        Start();
    }
    ~CPrivateJackServer()
    {
        Stop();
        unsetenv("JACK_DEFAULT_SERVER");
    }
    CPrivateJackServer(const CPrivateJackServer&) = delete;
    CPrivateJackServer& operator=(const CPrivateJackServer&) = delete;

    static bool Installed() { return std::system("command -v jackd >/dev/null 2>&1") == 0; }

    // True once its socket is there (clients can connect).
    bool Start()
    {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        pid = fork();
        if (pid == 0) {
            // Goes with the test, also when the test ends without its
            // destructors (a fatal report exits at once).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string r = std::to_string(rate), p = std::to_string(period);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", r.c_str(),
                   "-p", p.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (JackServerRuns() && Answers()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // As a crash would. The server leaves its name in JACK's registry of
    // servers, which a server of the same name takes over when it starts
    // again (Start), and which Stop then gives up for good. A server killed
    // in the middle of writing JACK's metadata database (shared by every
    // JACK program of the user) can leave it locked for good: the tests use
    // Stop.
    void Kill()
    {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        const std::string prefix = "/dev/shm/jack_";
        const std::string uid = std::to_string(getuid());
        unlink((prefix + name + "_" + uid + "_0").c_str());
        unlink(("/dev/shm/jack_sem." + uid + "_" + name + "_system").c_str());
        unlink(("/dev/shm/jack_sem." + uid + "_" + name + "_freewheel").c_str());
    }

    // The ordinary way: the server leaves JACK's registry of servers, which
    // holds only a few, and removes its files.
    void Stop()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 150 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid, &status, WNOHANG) == 0) Kill();
        pid = -1;
    }

    const std::string name;

private:
    static std::atomic<int>& Counter()
    {
        static std::atomic<int> counter{0};
        return counter;
    }
    static bool Answers()
    {
        jack_status_t status{};
        jack_client_t* client = jack_client_open("tamborillo-test-probe", JackNoStartServer, &status);
        if (!client) return false;
        jack_client_close(client);
        return true;
    }

    int rate, period;
    pid_t pid = -1;
};

// A client that records what reaches its two input ports, connected to
// Tamborillo's outputs once they are there.
class CJackRecorder {
public:
    explicit CJackRecorder(std::size_t capacityFrames) : left(capacityFrames), right(capacityFrames)
    {
        jack_status_t status{};
        client = jack_client_open("tamborillo-test-recorder", JackNoStartServer, &status);
        if (!client) return;
        inLeft = jack_port_register(client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        inRight = jack_port_register(client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, OnProcess, this);
        jack_activate(client);
    }
    ~CJackRecorder()
    {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
    CJackRecorder(const CJackRecorder&) = delete;
    CJackRecorder& operator=(const CJackRecorder&) = delete;

    bool Ready() const { return client && inLeft && inRight; }

    // Connects Tamborillo's outputs to the recorder; false while they are not there.
    bool ConnectTamborillo()
    {
        return jack_connect(client, "Tamborillo:out_left", jack_port_name(inLeft)) == 0 &&
               jack_connect(client, "Tamborillo:out_right", jack_port_name(inRight)) == 0;
    }

    // What the port named is connected to.
    std::vector<std::string> ConnectionsOf(const char* port) const
    {
        std::vector<std::string> found;
        jack_port_t* p = jack_port_by_name(client, port);
        if (!p) return found;
        if (const char** names = jack_port_get_all_connections(client, p)) {
            for (const char** n = names; *n; ++n)
                found.emplace_back(*n);
            jack_free(names);
        }
        return found;
    }

    std::uint32_t Rate() const { return jack_get_sample_rate(client); }

    // The frames recorded so far, as 16-bit samples (interleaved), and as the
    // floats that arrived.
    std::vector<std::int16_t> Samples() const
    {
        const std::size_t n = recorded.load();
        std::vector<std::int16_t> samples(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            samples[2 * i] = std::int16_t(std::lrint(std::clamp(left[i] * 32768.0f, -32768.0f, 32767.0f)));
            samples[2 * i + 1] =
                std::int16_t(std::lrint(std::clamp(right[i] * 32768.0f, -32768.0f, 32767.0f)));
        }
        return samples;
    }
    std::vector<float> Left() const { return {left.begin(), left.begin() + std::ptrdiff_t(recorded.load())}; }

private:
    static int OnProcess(jack_nframes_t frames, void* user)
    {
        auto& r = *static_cast<CJackRecorder*>(user);
        const auto* l = static_cast<const float*>(jack_port_get_buffer(r.inLeft, frames));
        const auto* rt = static_cast<const float*>(jack_port_get_buffer(r.inRight, frames));
        std::size_t at = r.recorded.load(std::memory_order_relaxed);
        const std::size_t n = std::min<std::size_t>(frames, r.left.size() - at);
        std::copy(l, l + n, r.left.begin() + std::ptrdiff_t(at));
        std::copy(rt, rt + n, r.right.begin() + std::ptrdiff_t(at));
        r.recorded.store(at + n, std::memory_order_release);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* inLeft = nullptr;
    jack_port_t* inRight = nullptr;
    std::vector<float> left, right;
    std::atomic<std::size_t> recorded{0};
};
