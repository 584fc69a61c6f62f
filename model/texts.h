// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts of the model: grid marks, sample data files, side files and
// project files.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

// WAV import.
inline constexpr const char* kSameFileText = "You can't load the same file twice.";
inline constexpr const char* kCannotOpenWavText = "Couldn't open the requested file.";

// Grid marks: beats of no frames, and marks that cannot make a grid.
inline constexpr const char* kMarksTooCloseText =
    "The marks are too close together for that many beats. Move the marks further apart, or set fewer beats.";
inline constexpr const char* kNoBeatsText = "There must be at least one beat between the marks.";

// Followed by the frame count and " frames long.".
inline constexpr const char* kMarksOutsideText = "The marks must lie inside the recording, which is ";
inline constexpr const char* kMarksOutOfOrderText = "The end mark must come after the start mark.";
inline constexpr const char* kBeatTooLongText =
    "A beat between these marks would be longer than a minute. Set more beats between the marks.";
inline constexpr const char* kRetimedTooLongText =
    "Re-timed to the project's beat length, this recording would be longer than a WAV file can hold (4 GB). "
    "Check the number of beats between the marks.";

// Sample data files. Fixed: the first ends with a blank, the read texts have
// two blanks before the dash and differ in "a".
inline constexpr const char* kCannotOpenSampleDataText = "Couldn't open a required sample data file: ";
inline constexpr const char* kReadBeatsFailedText =
    "Problem reading a sample data file  - perhaps the file has become corrupted?";
inline constexpr const char* kReadFramesFailedText =
    "Problem reading sample data file  - perhaps the file has become corrupted?";

// Writing a side file; a failed close counts as a failed write.
inline constexpr const char* kSideFileCreateText = "Couldn't create a required sample data file.";
inline constexpr const char* kSideFileRiffText = "Problem in creating sample data file. Check disk space.";
inline constexpr const char* kSideFileWriteText = "Problem in writing sample data file. Check disk space.";

// Project files.
inline constexpr const char* kInvalidProjectText =
    "The file could not be opened. It may be corrupted in some way.";
inline constexpr const char* kOpenNoMemoryText =
    "The file could not be opened due to lack of memory. Free up some memory and then try again.";

// The search for recordings that are not where the project file says.
inline constexpr const char* kNotThatRecordingText = "That file can't stand for the missing recording.";

// Recordings in other formats, converted on their way in.
inline constexpr const char* kRecordingTooLongText =
    "This recording is too long: a sample can hold at most 6 hours and 45 minutes of sound.";
inline constexpr const char* kTooFewFramesDetail = "it holds no sound, or less than two frames of it";
inline constexpr int kLowestRecordingRate = 1000;
inline constexpr const char* kRateTooLowDetail = "its rate is below 1000 frames a second";
inline constexpr const char* kConvertingText = "Converting ";
inline constexpr const char* kChannelsNoteText =
    " channels; Tamborillo takes the first two, as left and right.";

// The progress of a re-timing, before the file's name.
inline constexpr const char* kRetimingText = "Re-timing ";

// Said once for each folder whose recordings' side files go elsewhere.
inline constexpr const char* kElsewhereNoteText = "Tamborillo can't write in the folder ";
inline constexpr const char* kElsewhereNoteMiddleText = ", so the side files of the recordings there go to ";

// The tempo: setting it, and the marks' readout.
inline constexpr const char* kTempoRangeText =
    "A tempo must give a beat of at least one frame and at most a minute (1 beat per minute).";
inline constexpr const char* kTempoTooMuchSoundText =
    "At this tempo the fragments would hold more sound than a project can open (about six and a half "
    "hours). Delete some fragments, or choose a faster tempo.";
inline constexpr const char* kMarksTooCloseReadout = "less than a frame each";

// Ids are int32: once the largest has been issued, no fragment can be made.
inline constexpr const char* kNoFragmentIdLeftText = "No more fragment numbers are left in this project.";
