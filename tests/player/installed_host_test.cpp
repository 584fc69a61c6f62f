// SPDX-License-Identifier: MIT
// The player library as a host's developer meets it: installed into a prefix,
// found by pkg-config and by CMake's find_package, the example hosts in C++ and
// in C built against the installed header, and each of them heard playing
// exactly what a render of the group writes.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/player/player_host_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command, its output into log; true when it succeeded.
bool Shell(const std::string& command, const std::string& log)
{
    return std::system((command + " >" + Quote(log) + " 2>&1").c_str()) == 0;
}

std::string Text(const std::string& file)
{
    const auto bytes = ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

TEST(InstalledPlayer, HostsBuiltFromThePrefixByPkgConfigAndCMakePlayTheGroupAsRendered)
{
    REQUIRE_SOUND_SERVER();
    CTempDir dir;
    const std::string prefix = dir / "prefix", log = dir / "log.txt";
    ASSERT_TRUE(Shell(
        std::string(CMAKE_COMMAND) + " --install " + Quote(BUILD_DIR) + " --prefix " + Quote(prefix), log))
        << Text(log);
    const std::string libdir = prefix + "/" + INSTALL_LIBDIR;
    ASSERT_TRUE(fs::is_symlink(libdir + "/libQuorvantixPlayer.so")) << "the development link";
    ASSERT_TRUE(fs::exists(libdir + "/libQuorvantixPlayer.so.1")) << "the soname";

    // By CMake: the examples as a project of their own.
    const std::string examples = std::string(SOURCE_DIR) + "/examples", hosts = dir / "cmake-hosts";
    ASSERT_TRUE(Shell(std::string(CMAKE_COMMAND) + " -S " + Quote(examples) + " -B " + Quote(hosts) +
                          " -DCMAKE_PREFIX_PATH=" + Quote(prefix) + " -DCMAKE_C_FLAGS='" + HOST_FLAGS +
                          "' -DCMAKE_CXX_FLAGS='" + HOST_FLAGS + "' && " + CMAKE_COMMAND + " --build " +
                          Quote(hosts),
                      log))
        << Text(log);
    // By pkg-config, from the installed .pc alone.
    const std::string flags = "$(PKG_CONFIG_PATH=" + Quote(libdir + "/pkgconfig") + " " + PKG_CONFIG +
                              " --cflags --libs tamborillo-player)";
    ASSERT_TRUE(Shell(std::string(CXX_COMPILER) + " " + HOST_FLAGS + " " + Quote(examples + "/host.cpp") +
                          " " + flags + " -o " + Quote(dir / "pc-host"),
                      log))
        << Text(log);
    ASSERT_TRUE(Shell(std::string(C_COMPILER) + " " + HOST_FLAGS + " -std=c99 -Wall -Werror " +
                          Quote(examples + "/host.c") + " " + flags + " -o " + Quote(dir / "pc-host-c"),
                      log))
        << Text(log);

    const std::string project = WriteNoiseProject(dir, 4410);
    const std::vector<std::int16_t> expected = RenderedGroup(project, dir);
    ASSERT_EQ(expected.size(), 6u * 4410 * 2);
    struct Host {
        std::string path;
        bool runPath; // CMake's imported target leads the loader to the prefix
    };
    const Host built[] = {{hosts + "/player-host", true},
                          {hosts + "/player-host-c", true},
                          {dir / "pc-host", false},
                          {dir / "pc-host-c", false}};
    for (const Host& host : built) {
        SCOPED_TRACE(host.path);
        CMonitorRecorder recorder(dir.File("monitor.raw"));
        ASSERT_TRUE(recorder.WaitUntilRecording()) << "parec recorded nothing from " << MonitorName();
        // Enter comes as the end of standard input, after the music and the
        // device latency. The pkg-config hosts carry no run path: the loader
        // is told where the prefix's library is, as a developer would.
        const std::string loader = host.runPath ? "" : "LD_LIBRARY_PATH=" + Quote(libdir) + " ";
        const bool ran = Shell("sleep 1.5 | " + loader + Quote(host.path) + " " + Quote(project) + " 1", log);
        recorder.Stop();
        ASSERT_TRUE(ran) << Text(log);
        const std::vector<std::int16_t> heard = FromFirstSound(recorder.Samples());
        ASSERT_GE(heard.size(), expected.size()) << "the recording ends before the music";
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(heard[i], expected[i]) << "first difference at sample " << i;
    }
}

} // namespace
