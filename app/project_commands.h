// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/command.h"
#include "model/data_file_search.h"
#include "model/project.h"
#include "platform/refusal.h"

class CByteStream;
class CProject;
class CSoundOutput;

// What a program says when a project file cannot be opened, by the kind of
// failure: the editor and the player library name the format differently.
struct CProjectOpenTexts {
    const char* notAProject; // the file does not begin with the magic
    const char* invalid;     // it cannot be read, or holds what no editor wrote
    const char* noMemory;
    // The file and, where the system gave one, its reason on a line after the
    // text: for a host program's log, where no dialog shows which file it was.
    bool namesFile = false;
    // A line for each recording still missing, in the refusal of a project
    // that needs one; a program that says more of them itself leaves it out.
    bool listsMissing = true;
};

extern const CProjectOpenTexts kEditorOpenTexts;

// Opens the project file at path, checks that it begins as one and hands the
// bytes after the magic to read. Throws the refusals of ReadProjectFile.
void ReadProjectBytes(const std::string& path, const std::function<void(CByteStream&)>& read);

// Reads a whole project file (magic included) into the project, which is
// replaced only when the file and the sample data files it needs are sound.
// Recordings and side files not where the file says are looked for first (see
// CDataFileSearch): under the project file's folder, and with a search given,
// where the user located them. Throws a refusal of kind NotAProject,
// DamagedFile, TooBig or SampleData (which names the sample data file), or
// bad_alloc.
void ReadProjectFile(CProject& project, const std::string& path, FragmentSound sound = FragmentSound::Read,
                     CDataFileSearch* search = nullptr);
// The same for the bytes of a project file already read (from a pipe): name
// stands for the file in refusals, and moved recordings are looked for under
// folder, as under a project file's own.
void ReadProjectData(CProject& project, std::span<const std::uint8_t> bytes, const std::string& name,
                     const std::string& folder, FragmentSound sound = FragmentSound::Read);

// How opening went. Converts to true when the project was opened.
struct COpenResult {
    bool opened = false;
    RefusalKind failure = RefusalKind::Plain; // when not opened
    // Which file could not be opened, with the system's reason where it gave
    // one ("song.Tamborillo: No such file or directory").
    std::string where;
    // What the search for recordings away from their stored paths did: those
    // found elsewhere and used, those found nowhere (also when the project
    // opened: no fragment needed them), and what skipping some cost.
    std::vector<CMovedDataFile> moved;
    std::vector<CMissingDataFile> missing;
    CSkipCount skipped;
    operator bool() const { return opened; }
    // The project opened differs from its file (other paths, fewer samples),
    // so it counts as edited: a save writes the difference.
    bool Edited() const { return opened && (!moved.empty() || skipped.samples > 0); }
};

// The one opener of project files (which the project then names as its
// filePath, or none when it did not open), for the editor, tamborillo-cli and the
// player library: reads the file (looking for moved recordings as
// ReadProjectFile does, with the user's answers when a search is given, and
// with as much of the fragments' sound as asked), and on failure shows the
// program's text for it with ShowWarning (for a sample data file that cannot
// be read, the read text naming the file, then a line for each recording
// still missing) and leaves an empty project.
COpenResult OpenProjectFile(CProject& project, const std::string& path,
                            const CProjectOpenTexts& texts = kEditorOpenTexts,
                            CDataFileSearch* search = nullptr, FragmentSound sound = FragmentSound::Read);
// The same for the bytes of a project file already read, as ReadProjectData.
COpenResult OpenProjectData(CProject& project, std::span<const std::uint8_t> bytes, const std::string& name,
                            const std::string& folder, const CProjectOpenTexts& texts = kEditorOpenTexts,
                            FragmentSound sound = FragmentSound::Read);

// Writes the project to path safely (a temporary file renamed into place). A
// failure is shown with ShowWarning (the text, then the file and the system's
// reason on a line of their own) and leaves any earlier file as it was; a
// project saved names the file as its filePath.
bool SaveProjectFile(CProject& project, const std::string& path);
// The bytes a save writes: the magic, then the project.
std::vector<std::uint8_t> ProjectFileBytes(CProject& project);

// Appends the project extension unless the path has it (in any letter case).
std::string ForceProjectExtension(const std::string& path);

// Whether the project's history holds edits since the last save or open; a
// project without a history might have any, and counts as edited.
bool HasUnsavedEdits(const CProject& project);

// The three project commands of the control bar. Each stops the engine first
// (when there is one); New and Open ask before they clear a project that has
// unsaved edits, and clear one without any at once.
CChanges OnFileNew(CProject& project, CSoundOutput* engine);
CChanges OnFileOpen(CProject& project, CSoundOutput* engine);
CChanges OnFileSave(CProject& project, CSoundOutput* engine);
// Empties the project and its history, as New does after its question.
CChanges ClearProject(CProject& project);
// Open up to its file: stops the engine, asks Open's question when there are
// unsaved edits, then for the file; the path chosen (with the extension
// rule), or nothing when the user said No or cancelled.
std::optional<std::string> AskProjectToOpen(CProject& project, CSoundOutput* engine);
// Opens the project file at exactly path as Open does, without the question,
// the dialog and its extension rule (a project named on the editor's command
// line), with the user's answers about moved recordings when a search is
// given; how it went goes to result when asked. A project opened as its file
// holds it has no unsaved edits; one opened with recordings found elsewhere
// or skipped has.
CChanges OpenNamedProject(CProject& project, CSoundOutput* engine, const std::string& path,
                          CDataFileSearch* search = nullptr, COpenResult* result = nullptr);

// Save As: asks for a file (the dialog starting at current, the file the
// project was last saved to or opened from, when there is one) and saves
// there. Save: saves to file without a dialog, or as Save As when there is
// none. Each stops the engine first and returns the file saved to, or
// nothing when the dialog was cancelled or the save failed (and said so);
// after a save the project has no unsaved edits.
std::optional<std::string> SaveProjectAs(CProject& project, CSoundOutput* engine, const std::string& current);
std::optional<std::string> SaveProject(CProject& project, CSoundOutput* engine, const std::string& file);

// Undo and redo of the last edit (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y). They stop
// the engine first, as the patterns are replaced; nothing happens when the
// project has no history or nothing to undo or redo.
CChanges OnUndo(CProject& project, CSoundOutput* engine);
CChanges OnRedo(CProject& project, CSoundOutput* engine);
