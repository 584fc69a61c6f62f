// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/app_services.h"

// Records every report and answers questions from a script. A fatal report is
// also written to standard error before the process ends, so that death tests
// can match its text.
class CRecordingServices : public CAppServices {
public:
    struct CReport {
        std::string kind; // "warning", "note", "fatal", "confirm"
        std::string caption;
        std::string text;
    };

    void Warning(const char* caption, const char* text) override;
    void Fatal(const char* caption, const char* text) override;
    bool Confirm(const char* caption, const char* text) override;
    void SetBusy(bool busy) override;
    std::optional<std::string> AskFilePath(const CFileDialogRequest& request) override;
    void Note(const char* caption, const char* text) override;
    std::unique_ptr<CProgress> BeginProgress(const std::string& what) override;

    std::vector<CReport> reports;
    std::vector<bool> answers; // consumed front first; no answer left means no
    std::vector<bool> busyChanges;
    // Answers to file dialogs, front first; nullopt or none left means cancel.
    std::vector<std::optional<std::string>> filePaths;
    std::vector<CFileDialogRequest> dialogs;
    // Each long operation's title as it begins and the fractions reported to
    // it; an operation is cancelled at the first report of cancelAt or more.
    std::vector<std::string> progressTitles;
    std::vector<double> progressReports;
    double cancelAt = 2; // never

    std::vector<std::string> Warnings() const;
    std::vector<std::string> Notes() const;
};

// Installs a recorder for the lifetime of the scope.
class CScopedRecorder {
public:
    explicit CScopedRecorder(const CReportTexts& texts = kEditorReportTexts)
    {
        InstallAppServices(&recorder, texts);
    }
    ~CScopedRecorder() { InstallAppServices(nullptr); }
    CRecordingServices* operator->() { return &recorder; }
    CRecordingServices& operator*() { return recorder; }

private:
    CRecordingServices recorder;
};
