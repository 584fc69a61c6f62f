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

// Grid marks that would make beats of no frames.
inline constexpr const char* kMarksTooCloseText =
    "The marks are too close together for that many beats. Move the marks further apart, or set fewer beats.";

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
