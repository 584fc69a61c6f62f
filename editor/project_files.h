// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QTimer>

#include "app/recovery.h"

class CDataFileSearch;
class CEditorApp;

// The editor's side of keeping the user's work: which file the project is,
// whether it has unsaved edits (shown in the title), the question before
// anything would lose them, the questions about recordings that are not
// where the project file says, and the recovery copy of unsaved work (written
// a few seconds after an edit, removed once nothing is unsaved or the editor
// ends cleanly, offered at the next start when the editor was killed).
class CProjectFiles {
public:
    // At most one recovery copy written in this time, the first edit of a
    // run of them waiting no longer than this.
    static constexpr int kRecoveryIntervalMs = 3000;

    explicit CProjectFiles(CEditorApp& app);
    ~CProjectFiles();
    CProjectFiles(const CProjectFiles&) = delete;
    CProjectFiles& operator=(const CProjectFiles&) = delete;

    // The file the project was last opened from or saved to, as the system
    // names it; empty for a project that has none.
    const std::string& File() const { return file; }

    // New and Open: their question only when there are unsaved edits.
    void New();
    void Open();
    // Opens the file at exactly path, asking about each recording still
    // missing after the search ("Locate it…, Skip, Cancel"); a Cancel leaves
    // the editor as it was.
    void OpenFile(const std::string& path);
    // Ctrl+S: to the project's file without a dialog, when it has one.
    void Save();
    // Save As (Ctrl+Shift+S, the SAVE button): the dialog, starting at the
    // project's file.
    void SaveAs();
    // The close question, when there are unsaved edits: true when the editor
    // may close (saved, or discarded), false to stay (Cancel, or a save that
    // was cancelled or failed).
    bool MayClose();

    // The project's state moved (an edit, undo, save...): the title follows,
    // and the recovery copy is written soon, or removed when nothing is unsaved.
    void Changed();

    // At start-up: offers each copy left by an editor that is no longer
    // running, newest first, until one is restored (as an unsaved project,
    // its copy kept until the work is saved or discarded). No discards it.
    void OfferRecovery();
    // Writes the recovery copy now (the timer's work).
    void WriteRecoveryCopy();
    // The session's copy, for tests; empty while there is none.
    std::string RecoveryCopyPath() const;

private:
    // Asks about each recording the search still misses; false on Cancel.
    bool AskAboutMissing(CDataFileSearch& search, const std::string& startAt);
    CRecoverySession* Session();

    CEditorApp& app;
    std::string file;
    std::unique_ptr<CRecoverySession> session;
    bool sessionFailed = false; // the folder cannot be had: no copies this run
    QTimer recoveryTimer;
};
