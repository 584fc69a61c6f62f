// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/app_services.h"
#include "platform/settings.h"
#include "platform/sound_device.h"
#include "platform/task_queue.h"

class CProject;
class CSoundOutput;

// The player library's own report texts.
extern const CReportTexts kPlayerReportTexts;

// The player library's application: a project read from a file, an engine, and
// the dispatch thread on which both live. A host has no event loop the library
// could borrow, so every exported call is run as a task on that thread and waits
// for it; the engine's returned-buffer notices arrive there too. The engine and
// the model so stay single-threaded, whatever thread the host calls from.
class CPlayer {
public:
    using DeviceFactory = std::function<std::unique_ptr<CSoundDevice>()>;
    // Shows a composed report (caption, text); standard error by default.
    using ReportSink = std::function<void(const char* caption, const char* text)>;

    // Starts the dispatch thread, whose first task creates the engine.
    explicit CPlayer(DeviceFactory makeDevice, ReportSink show = {});
    // Closes the device on the dispatch thread and ends the thread.
    ~CPlayer();
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    int Load(const char* path);
    void Play(int group);
    void SetAmp(int automatic, int level);
    void Stop();

    bool Disabled() const { return disabled.load(); }
    // Runs a task on the dispatch thread and waits for it (tests drive the
    // scripted device this way).
    void Run(const std::function<void()>& task);
    CSoundOutput* Engine() const { return engine.get(); }
    CSoundDevice& Device() const { return *device; }
    CProject& Project() const { return *project; }

private:
    class CReports;

    void DispatchLoop();

    std::unique_ptr<CReports> reports;
    std::atomic<bool> disabled{false};
    CAmplification amplification{0, 0}; // automatic; the level only counts once set
    std::unique_ptr<CSoundDevice> device;
    std::unique_ptr<CProject> project;
    std::unique_ptr<CSoundOutput> engine;
    CTaskQueue queue;
    std::atomic<bool> quit{false};
    std::thread dispatch;
};
