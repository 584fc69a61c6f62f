// SPDX-License-Identifier: MIT
// The built player library, loaded the way a host loads it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/project_commands.h"
#include "model/project.h"
#include "tests/player/player_host_fixture.h"
#include "tests/support/command_output.h"
#include "tests/support/private_sound_server.h"

namespace {

using namespace std::chrono_literals;

// The dynamic symbol table is read with nm, and the code symbols (types T, W and i) are gathered
// into a set. Comparing whole sets fails on a missing function as well as on an extra one.
TEST(PlayerLibrary, ExportsExactlyItsFourFunctions)
{
    const std::string table = Capture(std::string("nm -D --defined-only ") + PLAYER_LIBRARY);
    ASSERT_FALSE(table.empty()) << "nm could not read " << PLAYER_LIBRARY;
    std::set<std::string> functions;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (type == "T" || type == "W" || type == "i") functions.insert(name);
    }
    EXPECT_EQ(functions, (std::set<std::string>{"_Z6qvLoadPc", "_Z6qvPlayi", "_Z8qvSetAmpii", "_Z6qvStopv"}));
}

// The four functions bound through declarations that match their signatures.
struct CBoundPlayer {
    // Stays null when loading fails, and so do the four pointers; tests check it before any call.
    void* handle = nullptr;
    int (*load)(char*) = nullptr;
    void (*play)(int) = nullptr;
    void (*setAmp)(int, int) = nullptr;
    void (*stop)() = nullptr;

    CBoundPlayer()
    {
        // RTLD_NOW resolves every function at once, so a missing dependency fails here and not in
        // the middle of a test. RTLD_LOCAL keeps the library's symbols out of later lookups by
        // others.
        handle = dlopen(PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        // The mangled names spell out the parameters: Pc is char*, i is int, v is none. They do
        // not carry the return type, so that part of each cast has to be kept right by hand.
        load = reinterpret_cast<int (*)(char*)>(dlsym(handle, "_Z6qvLoadPc"));
        play = reinterpret_cast<void (*)(int)>(dlsym(handle, "_Z6qvPlayi"));
        setAmp = reinterpret_cast<void (*)(int, int)>(dlsym(handle, "_Z8qvSetAmpii"));
        stop = reinterpret_cast<void (*)()>(dlsym(handle, "_Z6qvStopv"));
    }
    ~CBoundPlayer()
    {
        if (handle) dlclose(handle);
    }
};

// The same project goes two ways, through the command-line render and through the loaded library
// into a recorded sound server, and the samples must be identical.
TEST(PlayerLibrary, AHostHearsExactlyWhatARenderOfTheGroupWrites)
{
    REQUIRE_SOUND_SERVER();
    CTempDir dir;
    const std::string project = WriteNoiseProject(dir, 4410);
    const std::vector<std::int16_t> expected = RenderedGroup(project, dir);
    ASSERT_EQ(expected.size(), 6u * 4410 * 2); // A B C B C D with its loop, mixed with the other

    // Recording starts before the library is loaded, so the beginning of the music cannot be
    // missed.
    CMonitorRecorder recorder(dir.File("monitor.raw"));
    ASSERT_TRUE(recorder.WaitUntilRecording()) << "parec recorded nothing from " << MonitorName();
    {
        CBoundPlayer host;
        ASSERT_TRUE(host.handle) << dlerror();
        ASSERT_TRUE(host.load && host.play && host.setAmp && host.stop);
        // A copy that can be written to, because the load function takes a plain char*.
        std::string path = project;
        ASSERT_EQ(host.load(path.data()), 1);
        host.setAmp(1, 0);
        host.play(1);
        std::this_thread::sleep_for(1500ms); // 0.5 s of music and the device latency
    }                                        // unloading closes the device
    // Leaves the recorder time after unloading, so that any sound following the end is caught by
    // the last loop.
    std::this_thread::sleep_for(300ms);
    recorder.Stop();

    // The latency before the music varies, so the comparison starts at the first sound. This works
    // because the noise in the project has no silent sample.
    const std::vector<std::int16_t> heard = FromFirstSound(recorder.Samples());
    ASSERT_GE(heard.size(), expected.size()) << "the recording ends before the music";
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(heard[i], expected[i]) << "first difference at sample " << i;
    for (std::size_t i = expected.size(); i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0) << "sound after the end at sample " << i;
}

// Standard error into a file for the life of the object, to read what the
// library reported.
class CCapturedStandardError {
public:
    explicit CCapturedStandardError(const std::string& file) : path(file)
    {
        // Text still buffered belongs to the old target and is flushed before the descriptor
        // changes.
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Redirecting the descriptor, and not just the stream, also catches what the library
        // writes without stdio, since it shares this process.
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CCapturedStandardError()
    {
        // Flushed while the descriptor still points to the file, or the last text would go to the
        // restored standard error.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    std::string Text() const
    {
        std::fflush(stderr);
        const auto bytes = ReadBytes(path);
        return {bytes.begin(), bytes.end()};
    }

private:
    std::string path;
    int saved = -1;
};

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search goes on one character after each find, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One loaded host lives through the whole story: it plays, loses its server, reports that, and
// plays again once the server is back, without loading the project a second time.
TEST(PlayerLibrary, ASoundServerThatGoesAwayIsReportedOnceAndTheNextPlayReachesItAgain)
{
    CTempDir dir;
    CProject p;
    p.slots.beatLength = 4410;
    auto f = std::make_unique<CFragment>();
    f->id = p.NewFragmentId();
    f->lengthBeats = 1;
    f->frames.assign(4410 * 2, 300);
    p.fragments.Append(std::move(f));
    // The music has to outlast the waits below, so that the server is killed while it is still
    // playing.
    for (int b = 0; b < 300; ++b) // thirty seconds
        p.patterns.Current().PlaceFragment(b, 1);
    std::string project = dir.File("long.Tamborillo");
    ASSERT_TRUE(SaveProjectFile(p, project));

    CPrivateSoundServer server;
    // Set before the library is loaded, so that its output goes to the private server.
    setenv("PULSE_SERVER", server.Address().c_str(), 1);
    CCapturedStandardError err(dir.File("stderr.txt"));
    const std::string lost = "Quorvantix/Player error: The sound output stopped working";
    {
        CBoundPlayer host;
        ASSERT_TRUE(host.handle) << dlerror();
        ASSERT_EQ(host.load(project.data()), 1);
        host.play(1);
        // Polls for up to 100 times 50 ms, five seconds, and goes on as soon as the stream is
        // open.
        for (int i = 0; i < 100 && !server.StreamOpen(); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(server.StreamOpen());

        server.Kill();
        // Waits up to three seconds for the first report; the count is then checked to be exactly
        // one.
        for (int i = 0; i < 60 && Count(err.Text(), lost) == 0; ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(Count(err.Text(), lost), 1) << err.Text();

        // PULSE_SERVER is not set again, so the restarted server has to answer at the same
        // address.
        ASSERT_TRUE(server.Start());
        host.play(1);
        for (int i = 0; i < 100 && !server.StreamOpen(); ++i)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(server.StreamOpen()) << "the next play opened the device again";
        // Counted again after the second play: still one, so neither the loss nor the new start
        // added another report.
        EXPECT_EQ(Count(err.Text(), lost), 1) << "reported once: " << err.Text();
        // ALSA's complaints are quieted through its handler. (PortAudio's own
        // lines and JACK's have no hook; a library must not take its host's
        // standard error to quiet them, so they may appear.)
        EXPECT_EQ(err.Text().find("ALSA lib"), std::string::npos) << err.Text();
    }
    // Comes after the host is unloaded, and lets later tests reach the usual sound server again.
    unsetenv("PULSE_SERVER");
}

} // namespace
