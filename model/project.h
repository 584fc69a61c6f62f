// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/fragment.h"
#include "model/model_view.h"
#include "model/pattern.h"
#include "model/sample.h"

class CByteReader;
class CSoundOutput;

// The 16 bytes every project file begins with.
inline constexpr char kProjectMagic[16] = "Quorvantix 1.0-";
inline constexpr const char* kProjectExtension = ".Tamborillo";

// A whole project: the fragment counter and the three containers. The windows
// (or the command-line tool, or the player library) reach everything through it.
class CProject {
public:
    CProject();
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;

    std::int32_t fragmentCounter = 0; // ids issued so far; never lowered
    CSampleSlots slots;
    CFragmentList fragments;
    CPatternList patterns;

    // Who is told about changes; never null.
    CModelView* view;
    std::int32_t NewFragmentId() { return ++fragmentCounter; }
    std::int32_t BeatLength() const { return slots.beatLength; }

    // The silent beat at the current beat length, made anew when it changes.
    const std::int16_t* SilentBeat();

    // Items 2 to 10 of the file: everything after the magic.
    std::vector<std::uint8_t> Save();
    // Replaces the whole project from the bytes after the magic. Throws the
    // invalid-file refusal for anything the editor could not have written.
    void Load(std::span<const std::uint8_t> bytes);
    void Clear();

private:
    CModelView defaultView;
    std::vector<std::int16_t> silentBeat;
};

// Reads the fields of one sample record as they stand, without checking them
// (the project reader checks them against the rest of the file).
std::unique_ptr<CSample> ReadSampleRecord(CByteReader& in);

// Appends the project extension unless the path has it (in any letter case).
std::string ForceProjectExtension(const std::string& path);

// The three project commands. Each stops the engine first (when there is one).
void OnFileNew(CProject& project, CSoundOutput* engine);
void OnFileOpen(CProject& project, CSoundOutput* engine);
void OnFileSave(CProject& project, CSoundOutput* engine);

// Reads a whole project file (magic included) into the project, with the
// command's failure handling but without its question and dialog: a failure is
// shown with ShowWarning and leaves an empty project. True on success.
bool OpenProjectFile(CProject& project, const std::string& path);
// Writes the project to path safely (a temporary file renamed into place). A
// failure is shown with ShowWarning and leaves any earlier file as it was.
bool SaveProjectFile(CProject& project, const std::string& path);

inline constexpr const char* kInvalidProjectText = "The file could not be opened. It may be corrupted in some way.";
