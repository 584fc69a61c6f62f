// SPDX-License-Identifier: MIT
#include "player/player.h"

#include <algorithm>
#include <cstdio>
#include <future>

#include "app/pattern_commands.h"
#include "app/project_commands.h"
#include "model/project.h"
#include "model/texts.h"
#include "platform/texts.h"
#include "player/texts.h"
#include "sound/sound_output.h"

const CReportTexts kPlayerReportTexts = {
    "Quorvantix/Player error",
    kEditorWarningSuffix, // the same advice as the editor's, word for word
    kPlayerFatalSuffix,
    "Quorvantix/Player confirmation",
};

namespace {

const CProjectOpenTexts kPlayerOpenTexts = {kPlayerNotAProjectText, kInvalidProjectText, kOpenNoMemoryText,
                                            true};

// Unwinds the task in which the library's fatal report was shown.
struct CFatalStop {};

} // namespace

// The library's reports: shown without an owner; a fatal one disables the
// library and ends the call or notice it happened in, never the host.
class CPlayer::CReports : public CAppServices {
public:
    CReports(std::atomic<bool>& disabledFlag, ReportSink sink) : disabled(disabledFlag), show(std::move(sink))
    {
    }

    void Warning(const char* caption, const char* text) override { show(caption, text); }
    void Fatal(const char* caption, const char* text) override
    {
        show(caption, text);
        disabled.store(true);
        throw CFatalStop{};
    }
    bool Confirm(const char*, const char*) override { return false; }

private:
    std::atomic<bool>& disabled;
    ReportSink show;
};

CPlayer::CPlayer(DeviceFactory makeDevice, ReportSink show)
{
    if (!show)
        show = [](const char* caption, const char* text) {
            std::fprintf(stderr, "%s: %s\n", caption, text);
            std::fflush(stderr);
        };
    reports = std::make_unique<CReports>(disabled, std::move(show));
    InstallAppServices(reports.get(), kPlayerReportTexts);
    project = std::make_unique<CProject>();
    // The engine comes into being as the dispatch thread's first task.
    queue.Post([this, makeDevice = std::move(makeDevice)] {
        try {
            device = makeDevice();
            engine = std::make_unique<CSoundOutput>(*device, queue.Poster(), amplification);
        } catch (const CFatalStop&) {
            engine.reset(); // the device could not be opened: disabled
        }
    });
    dispatch = std::thread([this] { DispatchLoop(); });
}

CPlayer::~CPlayer()
{
    // The dispatch thread ends first; the engine is then closed on this thread,
    // which is now the only one that touches it. Closing it here, not as a task,
    // matters when the library is unloaded: the unloading thread holds the
    // loader's lock, and the sound system unloads its own plugins as it closes.
    // The device's threads must be gone before the library's code is unmapped.
    quit.store(true);
    queue.Wake();
    dispatch.join();
    try {
        engine.reset();
    } catch (...) {
    }
    project.reset();
    device.reset();
    InstallAppServices(nullptr);
}

void CPlayer::DispatchLoop()
{
    while (!quit.load()) {
        try {
            // Woken by each task and by the end: an idle library costs nothing.
            queue.RunFor(std::chrono::seconds(10));
        } catch (const CFatalStop&) {
            // A mix met the fatal report: the library is disabled, the music stops.
        } catch (...) {
        }
    }
}

void CPlayer::Run(const std::function<void()>& task)
{
    std::promise<void> done;
    queue.Post([&] {
        try {
            task();
        } catch (...) {
        }
        done.set_value();
    });
    done.get_future().wait();
}

void CPlayer::Stop()
{
    Run([this] {
        if (disabled || !engine) return;
        engine->Stop();
    });
}

int CPlayer::Load(const char* path)
{
    int result = 0;
    Run([&] {
        if (disabled || !engine) return;
        engine->Stop();
        // Read into a project of its own: a failed load (reported as a warning)
        // leaves the host the music it had, and the library usable.
        if (!path || !*path) {
            ShowWarning(kNoFileNamedText);
            return;
        }
        auto loaded = std::make_unique<CProject>();
        if (!OpenProjectFile(*loaded, path, kPlayerOpenTexts)) return;
        project = std::move(loaded);
        result = 1;
    });
    return result;
}

void CPlayer::Play(int group)
{
    Run([&] {
        if (disabled || !engine) return;
        PlayPatterns(*engine, project->patterns.Group(group));
    });
}

void CPlayer::SetAmp(int automatic, int level)
{
    // Works while disabled too. Levels act as right shifts; outside 0..16 they are
    // held to the nearest end, so no level makes the sound louder than full scale
    // nor shifts it further than into silence.
    Run([&] {
        amplification.manual = automatic == 0 ? 1 : 0;
        amplification.level = std::clamp(level, 0, 16);
        if (!disabled && engine) engine->Remix(); // heard from the next beat on
    });
}
