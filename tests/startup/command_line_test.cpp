// SPDX-License-Identifier: MIT
// The command lines of the launcher and the editor, as the real programs read
// them: --help and --version without a display, one line and status 2 for
// what they do not take, and the project passed from the one to the other.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct CRun {
    int status = -1;
    std::string out, err;
};

std::string Text(const std::string& file)
{
    const auto bytes = ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Starts program with args; display false takes every way to a display away.
pid_t Start(const CTempDir& dir, const std::string& program, const std::vector<std::string>& args,
            bool display)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (display)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
        unsetenv("QT_QPA_PLATFORM");
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1); // no recovery copy to offer
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);       // an editor that gets this far plays nothing
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

CRun Finish(const CTempDir& dir, pid_t pid)
{
    CRun run;
    int status = 0;
    // Bounded: a program that went on to show its window instead is stopped.
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(50ms);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.status = -1;
    } else {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.out = Text(dir / "out.txt");
    run.err = Text(dir / "err.txt");
    return run;
}

int Lines(const std::string& text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

struct CProgram {
    const char* path;
    const char* name;
};
const CProgram kPrograms[] = {{TAMBORILLO_LAUNCHER_PATH, "startup"},
                              {TAMBORILLO_EDITOR_PATH, "Tamborillo.dat"}};

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    struct Case {
        std::vector<std::string> args;
        std::string out; // a part of the answer
    };
    const Case cases[] = {
        {{"--help"}, "[options] [project]"},
        {{"-h"}, "[options] [project]"},
        {{"-platform", "offscreen", "--help"}, "--version"}, // Qt's options do not hide it
        {{"--version"}, " 0.1\n"},
        {{"-v"}, " 0.1\n"},
    };
    for (const CProgram& program : kPrograms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " " + c.args.back());
            CTempDir dir;
            const CRun run = Finish(dir, Start(dir, program.path, c.args, false));
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
        }
}

TEST(CommandLine, TheVersionLineNamesTheProgramAsItWasCalled)
{
    for (const CProgram& program : kPrograms) {
        CTempDir dir;
        EXPECT_EQ(Finish(dir, Start(dir, program.path, {"--version"}, false)).out,
                  std::string(program.name) + " 0.1\n");
    }
}

TEST(CommandLine, WhatTheProgramsDoNotTakeGetsOneLineAndStatus2)
{
    struct Case {
        std::vector<std::string> args;
        std::string err; // a part of the line
    };
    const Case cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"-x", "song.Tamborillo"}, "Unknown option 'x'"},
        {{"--help-all"}, "Unknown option 'help-all'"},
        {{"one.Tamborillo", "two.Tamborillo"}, "one project file at most"},
    };
    for (const CProgram& program : kPrograms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " " + c.args.front());
            CTempDir dir;
            const CRun run = Finish(dir, Start(dir, program.path, c.args, true));
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(Lines(run.err), 1) << run.err;
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
            EXPECT_EQ(run.err.rfind(std::string(program.name) + ": ", 0), 0u) << run.err;
            EXPECT_EQ(run.out, "");
        }
}

// The launcher, copied beside a stand-in editor that writes down its
// arguments: Qt's options stay with the launcher, the project is passed on
// after "--", so that a name beginning with a dash is still a project.
TEST(CommandLine, TheLauncherPassesTheProjectAndOnlyTheProjectToTheEditor)
{
    CTempDir dir;
    const std::string launcher = dir / "startup";
    fs::copy_file(TAMBORILLO_LAUNCHER_PATH, launcher);
    fs::permissions(launcher, fs::perms::owner_all);
    const std::string report = dir / "report.txt";
    {
        std::ofstream script(dir / "Tamborillo.dat");
        script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << report << ".part'\n"
               << "mv '" << report << ".part' '" << report << "'\n";
    }
    fs::permissions(dir / "Tamborillo.dat", fs::perms::owner_all);

    const pid_t pid = Start(dir, launcher, {"-platform", "offscreen", "--", "-odd name.Tamborillo"}, true);
    for (int i = 0; i < 200 && !fs::exists(report); ++i)
        std::this_thread::sleep_for(50ms);
    kill(pid, SIGKILL); // not the four seconds of the title
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(fs::exists(report)) << Text(dir / "err.txt");
    EXPECT_EQ(Text(report), "--\n-odd name.Tamborillo\n");
}

} // namespace
