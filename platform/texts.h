// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts the programs show, each defined once. They are the system's
// own words, kept exactly, including their old spellings: a text marked "fixed"
// keeps a misspelling or an odd blank on purpose.

// Memory.
inline constexpr const char* kOutOfMemoryText = "Out of memory in a critical state.";

// Opening the sound device, by the kind of failure.
inline constexpr const char* kNoSoundHardwareText =
    "You don't seem to have sound output hardware.\n\nPlease make sure you have this hardware installed "
    "correctly, including its drivers, then try to run this program again.";
inline constexpr const char* kSoundHardwareBusyText = "Your high-quality sound output hardware is already "
                                                      "reserved by another program.\n\nPlease quit the other "
                                                      "program, then try to run this program again.";
// Fixed: ends with a blank.
inline constexpr const char* kSoundHardwareNoMemoryText =
    "Not enough memory to reserve the sound output hardware.\n\nTry freeing up memory, then running this "
    "program "
    "again. ";
inline constexpr const char* kSoundHardwareFormatText =
    "Your sound output hardware isn't capable of high-quality sound (44kHz 16-bit stereo).\n\nPlease upgrade "
    "your "
    "hardware, or if you do have hardware capable of the above, quit any other software that might be using "
    "it, "
    "and ensure its drivers are correctly installed.\n\nThen try running this program again.";
// Fixed: "occured".
inline constexpr const char* kSoundHardwareOtherText =
    "While trying to access the sound output hardware, some error occured that Microsoft didn't indicate as "
    "possible in the programming documentation.\n\nTry to fix anything that might cause difficulties with "
    "your "
    "sound output devices, then run this program again.";
// A sound server can go away under a running program.
inline constexpr const char* kDeviceLostText =
    "The sound output stopped working (the sound server may have gone away), so the music has stopped. The "
    "next play tries to reach the sound output again.";
inline constexpr const char* kReleaseDeviceFailedText =
    "There was a problem as Tamborillo tried to release its hold on the sound device.";

// Playback. Fixed: the audition's texts spell "waveout" with a small o, the
// stream's with a capital O.
inline constexpr const char* kAuditionPrepareFailedText =
    "Problem with sound playback. (waveoutPrepareHeader to be exact...)";
inline constexpr const char* kAuditionWriteFailedText =
    "Problem with sound playback. (waveoutWrite to be exact...)";
inline constexpr const char* kStreamPrepareFailedText =
    "Problem with sound playback. (waveOutPrepareHeader to be exact...)";
inline constexpr const char* kStreamWriteFailedText =
    "Problem with sound playback. (waveOutWrite to be exact...)";
inline constexpr const char* kUnprepareFailedText =
    "Problem with sound playback. (waveOutUnprepareHeader to be exact...)";
inline constexpr const char* kResetFailedText = "Problem with sound playback. (waveOutReset to be exact...)";

// WAV import.
inline constexpr const char* kSameFileText = "You can't load the same file twice.";
inline constexpr const char* kCannotOpenWavText = "Couldn't open the requested file.";
inline constexpr const char* kCorruptWavText = "File is corrupted or not a valid .WAV.";
inline constexpr const char* kCompressedWavText =
    "File is compressed or in an unsupported format. Use standard uncompressed files.";
inline constexpr const char* kNotStereoWavText =
    "File isn't 16-bit stereo. Sorry, but only 16-bit stereo files are "
    "supported. You can convert files using Sound Recorder.";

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

// Building a project from a description (tamborillo-cli build). Each refusal
// follows the place in the description that it is about
// ("patterns[1].loops[0].count: "); {0}, {1}, ... stand for the values filled
// in. A rule follows "must be " and precedes ", not " and the value given.
inline constexpr const char* kDescriptionReadText = "Couldn't read the description.";
inline constexpr const char* kDescriptionNotObjectText =
    "A description is one JSON object holding the project's fields.";
inline constexpr const char* kDescriptionKeyTwiceText = "given twice in one object.";
inline constexpr const char* kDescriptionUnknownFieldText = "not a field of {0}; its fields are {1}.";
inline constexpr const char* kDescriptionMissingText = "missing; {0} needs it.";
inline constexpr const char* kDescriptionRuleText = "must be {0}, not {1}.";
inline constexpr const char* kDescriptionObjectRule = "an object";
inline constexpr const char* kDescriptionArrayRule = "an array";
inline constexpr const char* kDescriptionPathRule = "the path of a WAV file";
inline constexpr const char* kDescriptionBooleanRule = "true or false";
inline constexpr const char* kDescriptionWholeRule = "a whole number";
inline constexpr const char* kDescriptionBeatLengthRule =
    "a beat length from 1 to {0} frames, or -1 for the first grid's";
inline constexpr const char* kDescriptionCounterRule = "a count of 0 or more";
inline constexpr const char* kDescriptionMarksRule = "two frame numbers, the start mark and the end mark";
inline constexpr const char* kDescriptionFrameRule = "a frame number, 0 or more";
inline constexpr const char* kDescriptionAtLeastOneRule = "at least 1";
inline constexpr const char* kDescriptionIdRule = "an id of 1 or more";
inline constexpr const char* kDescriptionSlotRule = "a slot from 0 to 3";
inline constexpr const char* kDescriptionFirstBeatRule = "a beat of 0 or more";
inline constexpr const char* kDescriptionInlineFirstBeatRule = "-1, as an inline fragment has no first beat";
inline constexpr const char* kDescriptionGroupRule = "a group from 1 to 9";
inline constexpr const char* kDescriptionPatternLengthRule = "a length from 0 to {0} beats";
inline constexpr const char* kDescriptionBeatRule = "a beat from 0 to {0}";
inline constexpr const char* kDescriptionBeatEntryRule = "0, a fragment id or its negative";
inline constexpr const char* kDescriptionFlagRule = "0, or 1 where a loop starts";
inline constexpr const char* kDescriptionLoopEntryRule = "0, or a loop count from 1 to 9 where a loop ends";
inline constexpr const char* kDescriptionTrackRule = "a track from 0 to 3";
inline constexpr const char* kDescriptionLoopCountRule = "a loop count from 1 to 9";
inline constexpr const char* kDescriptionBarLengthRule = "a bar length from 2 to 5";
inline constexpr const char* kDescriptionCurrentPatternRule = "a pattern's index from 0 to {0}";
inline constexpr const char* kDescriptionTooManySlotsText = "a project has four slots, not {0}.";
inline constexpr const char* kDescriptionTooManyTracksText = "a pattern has four tracks, not {0}.";
inline constexpr const char* kDescriptionTooLongText = "a pattern may be at most {0} beats long, not {1}.";
inline constexpr const char* kDescriptionNoBeatLengthText =
    "the project has no beat length for fragments; give beatLength, or a slot a grid.";
inline constexpr const char* kDescriptionSourceText =
    "needs either slot (with firstBeat and lengthBeats) or wav, and not both.";
inline constexpr const char* kDescriptionIdTakenText = "fragments[{0}] has the id {1} already.";
inline constexpr const char* kDescriptionSlotEmptyText = "there is no sample in slot {0}.";
inline constexpr const char* kDescriptionSlotNoGridText =
    "the sample in slot {0} has no beat grid to cut fragments from.";
inline constexpr const char* kDescriptionPastSampleText =
    "beats {0} to {1} reach past the end of the sample in slot {2}, whose grid has {3} beats.";
inline constexpr const char* kDescriptionNotWholeBeatsText =
    "{0} holds {1} frames, not a whole number of beats of {2} frames.";
inline constexpr const char* kDescriptionInlineLengthRule = "{0}, the beats the WAV file holds";
inline constexpr const char* kDescriptionTooMuchSoundText =
    "the fragments would hold more sound than a project can open (about six and a half hours).";
inline constexpr const char* kDescriptionNoSuchFragmentText = "no fragment has the id {0}.";
inline constexpr const char* kDescriptionContinuationText =
    "fragment {0} is {1} beats long, so this beat must be -{0}, not {2}.";
inline constexpr const char* kDescriptionCutShortText =
    "fragment {0} is {1} beats long, but beats ends before its last beat.";
inline constexpr const char* kDescriptionOrphanText =
    "-{0} continues a fragment, but no fragment {0} starts before it.";
inline constexpr const char* kDescriptionBeatsTwiceText =
    "give the beats either as beats or as placements, not both.";
inline constexpr const char* kDescriptionOverlapText =
    "fragment {0} at beat {1} overlaps placements[{2}], which covers beats {3} to {4}.";
inline constexpr const char* kDescriptionTooShortText = "what the pattern holds needs {0} beats, not {1}.";
inline constexpr const char* kDescriptionLoopEndTwiceText = "track {0} has a loop end at beat {1} already.";
inline constexpr const char* kDescriptionStartAfterEndText =
    "a loop starts at or before its end (beat {0}), not at beat {1}.";
inline constexpr const char* kBuildOverwriteText =
    "{0} is the description or a file it names; choose another file for the project.";
inline constexpr const char* kBuildNoFolderText = "There is no folder {0} to write the project into.";

// The WAV files into which tamborillo-cli info writes inline fragments' frames.
inline constexpr const char* kFragmentFramesCreateText =
    "Couldn't create the WAV file of a fragment's frames.";
inline constexpr const char* kFragmentFramesWriteText =
    "Problem in writing the WAV file of a fragment's frames. Check disk space.";
inline constexpr const char* kFragmentFramesTakenText =
    "A file of that name is there already and holds something else; give --frames another folder.";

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

// A render whose loops make it longer than a WAV file can count.
inline constexpr const char* kRenderTooLongText = "This render would be longer than a WAV file can hold "
                                                  "(about 6 hours 45 minutes). Check the loop counts of "
                                                  "its patterns.";

// Writing a rendered file.
inline constexpr const char* kRenderCreateText = "Couldn't create the rendered data file.";
inline constexpr const char* kRenderRiffText = "Problem in creating rendered data file. Check disk space.";
inline constexpr const char* kRenderWriteText = "Problem in writing rendered data file. Check disk space.";
inline constexpr const char* kRenderCloseText = "Problem in closing rendered data file. Check disk space.";

// Project files, in the editor.
inline constexpr const char* kNotAProjectText =
    "The file isn't a valid Tamborillo 1.0 format file. It may have been corrupted in some way.";
inline constexpr const char* kInvalidProjectText =
    "The file could not be opened. It may be corrupted in some way.";
inline constexpr const char* kOpenNoMemoryText =
    "The file could not be opened due to lack of memory. Free up some memory and then try again.";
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

// Project files, in the player library.
inline constexpr const char* kPlayerNotAProjectText =
    "The file isn't a valid Quorvantix 1.0 format file. It may have been corrupted in some way.";

// The report suffixes. Fixed: "progam".
inline constexpr const char* kEditorWarningSuffix = "\n\nYou can continue working with the progam, but it's "
                                                    "best to fix the problem before you do so, and save "
                                                    "your work as soon as possible.";
inline constexpr const char* kEditorFatalSuffix =
    "\n\nUnfortunately, it's not possible for the program to continue running. You should try to fix the "
    "problem before starting any more work in Tamborillo.";
inline constexpr const char* kPlayerFatalSuffix = "\n\nUnfortunately, it's not possible for the music system "
                                                  "to continue running. You should try to fix the "
                                                  "problem before re-running this.";

// The editor's shell.
inline constexpr const char* kMainWindowCaption = "fennowick -Tamborillo- v1.0";
inline constexpr const char* kRegainDeviceFailedText =
    "Attempt to regain access to sound hardware failed.\n\nPlease close other programs that might be using "
    "the sound device, then try again.";
inline constexpr const char* kHelpWindowCaption = "Tamborillo Help";
inline constexpr const char* kHelpContentsButton = "Contents";
inline constexpr const char* kHelpBackButton = "Back";
inline constexpr const char* kHelpForwardButton = "Forward";
inline constexpr const char* kOpenDialogCaption = "Open";
inline constexpr const char* kSaveDialogCaption = "Save As";

// The sample slots window. The filter names both letter cases: file names are
// case-sensitive here.
inline constexpr const char* kSoundFilesFilter = "Sound files (*.wav *.WAV)|*.wav;*.WAV||";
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

// The cutting window: the magnified view that cannot be made.
inline constexpr const char* kZoomOutOfMemoryText = kImportOutOfMemoryText;

// The fragment window.
inline constexpr const char* kDeleteFragmentQuestionText =
    "When you delete a fragment, there's no way to retrieve it except for re-cutting it from the original "
    "sample.\n\nAre you sure you want to delete this fragment?";

// The preferences dialog.
inline constexpr const char* kPreferencesCaption = "Tamborillo Preferences";
inline constexpr const char* kOkCaption = "OK";
inline constexpr const char* kCancelCaption = "Cancel";
inline constexpr const char* kHelpCaption = "Help";
inline constexpr const char* kAmplificationAdviceText =
    "If you experience sound problems such as distortion, you should reduce the amplification level or set "
    "it to automatic.";
inline constexpr const char* kAmplificationCaption = "Amplification";
inline constexpr const char* kAutomaticCaption = "Automatic";
inline constexpr const char* kManualCaption = "Manual";
// The level radios, by index: level = 4 - index.
inline constexpr const char* kLevelCaptions[5] = {"Very quiet", "Quiet", "Normal", "Loud", "Very loud"};

// The information dialog and its one message.
inline constexpr const char* kInformationCaption = "For your information...";
inline constexpr const char* kDontShowAgainCaption = "Don't show this again";
inline constexpr const char* kWelcomeText =
    "Welcome to Tamborillo!\n\nThis is a fun program that will make it easy for you to take apart and "
    "reconstruct drum rhythms (\"breakbeats\"). Although the program is easy to use, it's not immediately "
    "obvious how it works, so the first thing you should do is click the large \"Help\" button at the top "
    "right which will get you started.";

// The launcher, and the names by which it and the editor find each other.
inline constexpr const char* kStartUpWindowName = "StartUpWindow";
inline constexpr const char* kEditorProgramName = "Tamborillo.dat";
inline constexpr const char* kLoadingErrorCaption = "Loading error";
inline constexpr const char* kLoadingErrorText =
    "Failed to load a required file: Tamborillo.dat\n\nThis file must be present in the current directory, "
    "or Tamborillo cannot load.";
