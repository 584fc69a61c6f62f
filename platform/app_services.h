// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/progress.h"

// The reports, the confirmation question and the busy cursor that every part of a
// program uses. Each program installs one backend (message boxes in the editor,
// standard error in the command-line tool and the player library, a recorder in
// tests); the composition of the texts is shared and lives here.

// A file dialog as the commands ask for it. The filter is in the form
// "Description (*.ext)|*.ext||".
struct CFileDialogRequest {
    bool save = false;
    const char* defaultExtension = "";
    const char* filter = "";
    bool mustExist = false;       // open: only existing files
    bool overwritePrompt = false; // save: ask before replacing a file
    // Where the dialog starts: this file (its folder, its name for a save);
    // empty: the program's own choice of folder.
    std::string initialPath;
    // Where the dialog starts and, after it, which filter the user chose (its
    // 0-based index): the filter is a choice of what to write. Null: the
    // filter only shows files.
    int* chosenFilter = nullptr;
};

// What a program's reports say around the text of the caller.
struct CReportTexts {
    const char* caption;        // warning and fatal box
    const char* warningSuffix;  // appended to the text of a warning
    const char* fatalSuffix;    // appended to the text of a fatal report
    const char* confirmCaption; // the yes/no question
};

extern const CReportTexts kEditorReportTexts;

class CAppServices {
public:
    virtual ~CAppServices() = default;
    // Shows a composed warning; returns when the user has seen it.
    virtual void Warning(const char* caption, const char* text) = 0;
    // Shows a composed fatal report. May throw to unwind the current call (the
    // player library does); if it returns, the process ends with status 1.
    virtual void Fatal(const char* caption, const char* text) = 0;
    // True only for an explicit yes.
    virtual bool Confirm(const char* caption, const char* text) = 0;
    // Called when the outermost busy period begins (true) and ends (false).
    virtual void SetBusy(bool) {}
    // The full path the user chose, or nothing when the dialog was cancelled.
    // Programs without dialogs cancel.
    virtual std::optional<std::string> AskFilePath(const CFileDialogRequest&) { return std::nullopt; }
    // Tells the user something they should know that is no failure (a
    // recording's extra channels left out): no warning's advice to save.
    virtual void Note(const char* caption, const char* text) { Warning(caption, text); }
    // The progress of one long operation, described by what ("Converting
    // loop.flac"), for as long as the object lives; null: the program shows none.
    virtual std::unique_ptr<CProgress> BeginProgress(const std::string& /*what*/) { return nullptr; }
};

// The program-wide report buffer: composed texts are cut to fit, NUL included.
constexpr std::size_t kReportBufferSize = 1024;

// Installs the program's backend and texts. Without one, reports go to standard
// error with the editor's texts. Install before anything can report.
void InstallAppServices(CAppServices* services, const CReportTexts& texts = kEditorReportTexts);

void ShowWarning(const char* text);
[[noreturn]] void ShowFatalError(const char* text);
bool AskConfirmation(const char* text);
std::optional<std::string> AskFilePath(const CFileDialogRequest& request);
void ShowNote(const char* text);
// The program's progress display for one long operation, or null when it has none.
std::unique_ptr<CProgress> StartProgress(const std::string& what);

// Shows the busy cursor for its lifetime; nests, and ends on unwinding too.
class CBusyCursor {
public:
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;
};

// The number of busy periods currently open (0 when the normal cursor shows).
int BusyDepth();
