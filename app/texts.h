// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts of the commands.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

// A render whose loops make it longer than a WAV file can count.
inline constexpr const char* kRenderTooLongText = "This render would be longer than a WAV file can hold "
                                                  "(about 6 hours 45 minutes). Check the loop counts of "
                                                  "its patterns.";

// Project files, in the editor.
inline constexpr const char* kNotAProjectText =
    "The file isn't a valid Tamborillo 1.0 format file. It may have been corrupted in some way.";
inline constexpr const char* kSaveNoMemoryText =
    "The file could not be saved due to lack of memory. Free up some memory and then try again.";
inline constexpr const char* kSaveFailedText =
    "The file could not be saved. Make sure you have sufficient disk space.";
inline constexpr const char* kNewQuestionText =
    "This will clear from memory all the currently-loaded samples, "
    "fragments, and patterns.\n\nAre you sure you want to continue?";
inline constexpr const char* kOpenQuestionText =
    "Opening a new file will remove from memory any already-loaded "
    "samples, fragments, and patterns.\n\nAre you sure you want to "
    "continue?";

// Fixed: "occured".
inline constexpr const char* kClearFailedText =
    "An error - probably lack of memory - occured while trying to clear the program's data.";

// The sample slots window: the formats that come in, and any other file for
// one named otherwise (the import says what it cannot read).
inline constexpr const char* kSoundFilesFilter = "Sound files (*.wav *.aif *.aiff *.flac *.ogg *.opus "
                                                 "*.mp3)|*.wav;*.aif;*.aiff;*.flac;*.ogg;*.opus;*.mp3|All "
                                                 "files (*)|*||";
inline constexpr const char* kSoundFilesExtension = "wav";
inline constexpr const char* kImportOutOfMemoryText =
    "Out of memory. Please close other applications if possible.";
inline constexpr const char* kRemoveSampleQuestionText =
    "When you remove a sample from the Tamborillo window, although the sample itself is not deleted from "
    "disk, any fragments based on the sample are disconnected from it and will be stored in the Tamborillo "
    "file instead.\n\nAre you sure you want to remove this sample?";

// WAV files dropped from a file manager.
inline constexpr const char* kDropOnEmptySlotText = "Drop WAV files on an empty slot to load them.";
inline constexpr const char* kDropNoFilesText = "Only files from this computer's folders can be loaded.";
inline constexpr const char* kDropTooManyText =
    "There were more files than empty slots; the rest were not loaded.";

// The fragment window.
inline constexpr const char* kDeleteFragmentQuestionText =
    "When you delete a fragment, there's no way to retrieve it except for re-cutting it from the original "
    "sample.\n\nAre you sure you want to delete this fragment?";

// The export of fragments, an instrument and MIDI files; the detail line of a
// failed write names the file and the reason.
inline constexpr const char* kExportCreateText = "Couldn't create an exported file.";
inline constexpr const char* kExportWriteText = "Problem in writing an exported file. Check disk space.";
inline constexpr const char* kExportCloseText = "Problem in closing an exported file. Check disk space.";
inline constexpr const char* kExportPlaceText = "Problem in putting the exported files in place.";
inline constexpr const char* kExportNoBeatLengthText =
    "The project has no beat length yet, so there is nothing to export. Give a sample a beat grid first.";
inline constexpr const char* kExportNoFragmentsText =
    "The project has no fragments, so there is nothing to export.";
inline constexpr const char* kExportNoFolderText = "The folder to export into is not there.";
inline constexpr const char* kExportWouldReplaceText =
    "The folder already holds files that the export would replace.";
inline constexpr const char* kExportCancelledText = "The export was stopped; nothing was written.";
inline constexpr const char* kExportAskReplaceText =
    "The folder already holds files that the export would replace. Replace them?";
inline constexpr const char* kExportProgressText = "Exporting";

inline constexpr const char* kMidiTempoTooSlowText =
    "The project's tempo is too slow for a MIDI file, which cannot hold a beat of more than 16.7 seconds.";

// Begins the line of each recording still missing after the search, in the
// refusal of a project that needs one.
inline constexpr const char* kMissingRecordingLine = "missing: ";
