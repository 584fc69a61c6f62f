// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command.h"
#include "platform/settings.h"
#include "sound/audio_format.h"
#include "sound/midi_file.h"

class CPattern;
class CProject;
class CSoundOutput;
class CSoundSink;

// What goes out of a project to other music programs: its fragments as sound
// files, an SFZ instrument that plays them from MIDI keys (see
// fragment_keys.h), and a MIDI file of every pattern and every group that
// plays those keys as the render plays the patterns.

struct CExportChoice {
    bool fragments = true; // the fragments' sound files (the instrument needs them too)
    bool sfz = true;
    bool midi = true;
};

struct CExportRequest {
    std::string folder;      // a folder that is there
    std::string projectName; // begins every file's name
    CExportChoice what;
    CAudioFormat format;  // of the fragments' files; its loop chunk is not used
    bool replace = false; // files of the same names may be replaced
    // The 0-based positions of the fragments to write, in the window's order;
    // empty: every fragment. Each keeps its own number and key, so that a
    // part exported later fits beside the whole.
    std::vector<int> only;
};

// Called after each file with how many are done of how many; false stops the
// export, which then writes nothing.
using CExportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The name of the fragment's file at a 0-based position of the fragment
// window: PROJECT-NN-SOURCE.EXT, NN counting from 01 (three digits from the
// 100th fragment on, so that the names sort in order), SOURCE the file name of
// the recording it was cut from, or "copy" for one that is no longer tied to
// a recording.
std::string FragmentFileName(const CProject& project, const std::string& projectName, int position,
                             CSampleEncoding encoding);
// A name made safe for every file system and for the SFZ format: letters,
// digits, '-', '_' and '.' are kept (and characters beyond ASCII), every other
// character becomes '_', and a leading '.' too, so that no file is hidden.
std::string SafeFileName(const std::string& name);

// The names (without the folder) the export would write, in the order it
// writes them. The instrument brings the fragments' files with it.
std::vector<std::string> ExportFileNames(const CProject& project, const CExportRequest& request);

// The notes the patterns play together, one track per pattern, each a note of
// its fragment's key at every beat where the render starts a fragment, in the
// order the render plays them (loops unrolled, through the pattern's own
// playback); the note lasts the beats the fragment then plays. A loop that
// jumps into the middle of a fragment plays beats no key can start, and has no
// note there. Throws the render's refusal for patterns whose loops play longer
// than a render can, and a refusal for a tempo too slow for a MIDI file. It
// plays the patterns to find their notes: nothing may be playing them.
CMidiSong PatternsMidi(const CProject& project, const std::vector<CPattern*>& patterns,
                       const std::vector<std::string>& trackNames);

// Writes every file of the request into the folder. All or nothing: each file
// is made beside its target and only once all of them are complete are they
// put in place; any failure throws a refusal (kind WriteFailed for a file that
// could not be written, naming it with the reason), and the folder is then as
// it was. Files already there are refused unless the request replaces them;
// files the project is made of always are (WouldOverwriteSource).
// Returns the paths written. Like PatternsMidi, it plays the patterns.
std::vector<std::string> ExportProject(CProject& project, const CExportRequest& request,
                                       const CExportProgress& progress = {});

// What ExportProject refuses before it looks at any file: no beat length, no
// fragments, a folder that is not there.
void CheckExportable(const CProject& project, const std::string& folder);

// The editor's export command: stops the engine (the MIDI files play the
// patterns), asks before replacing files already in the folder, refuses
// files that the project's recordings are, shows the program's progress and
// reports a refusal through report. Nothing of the project changes.
CChanges RunExport(CProject& project, CSoundOutput& engine, CExportRequest request,
                   const CCommandReport& report = kWarningReport);

// The render buttons of the pattern window: the save dialog's filter offers
// every format at every rate (the first, our own 16-bit 44 100 Hz WAV file, is
// the default), and the render goes through the engine into the file of the
// format chosen. Each does nothing while the project has no beat length; a
// render that cannot be written is one warning and leaves no file.
void RenderCurrentPatternAs(CProject& project, CSoundOutput& engine);
void RenderCurrentGroupAs(CProject& project, CSoundOutput& engine);
// The formats of that filter, in its order, and the filter itself.
const std::vector<CAudioFormat>& RenderDialogFormats();
std::string RenderDialogFilter();

// A render of the patterns into a file of the format: the format of our own
// WAV layout goes through RenderPatterns as it always did, the others through
// the sound library. Refusals as RenderPatterns's (a file the project is made
// of among them).
void RenderPatternsAs(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                      const CAmplification& amplification, const std::string& path,
                      const CAudioFormat& format);
// The file a render of the project's patterns in the format goes into, for
// RenderPatterns or the engine's RenderCollection: our own render file for our
// own WAV layout. A file the project is made of is refused first
// (CheckRenderTarget).
std::unique_ptr<CSoundSink> OpenRenderFile(const CProject& project, const std::string& path,
                                           const CAudioFormat& format);
// How many beats the render writes; refused when more than the format holds.
std::int64_t CheckRenderLengthAs(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                                 const CAudioFormat& format);
