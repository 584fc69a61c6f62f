// SPDX-License-Identifier: MIT
#pragma once

#include <string>

class CEditorApp;

// The editor's side of keeping the user's work: which file the project is,
// whether it has unsaved edits (shown in the title), the question before
// anything would lose them, and the questions about recordings that are not
// where the project file says.
class CProjectFiles {
public:
    explicit CProjectFiles(CEditorApp& app);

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

    // The project's state moved (an edit, undo, save...): the title follows.
    void Changed();

private:
    CEditorApp& app;
    std::string file;
};
