// SPDX-License-Identifier: MIT
#pragma once

#include "app/texts.h"

// The fixed texts of the editor's windows and dialogs.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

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

// The cutting window: the magnified view that cannot be made.
inline constexpr const char* kZoomOutOfMemoryText = kImportOutOfMemoryText;
// DETECT heard a tempo but not one whole beat inside the recording.
inline constexpr const char* kNoWholeBeatText =
    "Not one whole beat of the tempo found fits in this recording. Place the marks yourself.";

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

// The re-timing block of the preferences.
inline constexpr const char* kRetimingCaption = "Re-timing";
inline constexpr const char* kRetimeClassicCaption = "Change pitch with tempo (classic)";
inline constexpr const char* kRetimeKeepPitchCaption = "Keep pitch";
inline constexpr const char* kKeepPitchMissingText = "Not in this build: it has no Rubber Band.";

// The level radios, by index: level = 4 - index.
inline constexpr const char* kLevelCaptions[5] = {"Very quiet", "Quiet", "Normal", "Loud", "Very loud"};

// The preferences' sound output: a system, then one of its devices.
inline constexpr const char* kOutputCaption = "Sound output";
inline constexpr const char* kSystemCaption = "System:";
inline constexpr const char* kDeviceCaption = "Device:";
inline constexpr const char* kAutomaticSystemCaption = "Automatic";
inline constexpr const char* kDefaultDeviceCaption = "Default";
inline constexpr const char* kDeviceNotThereFormat = "%1 (not there now)";
// A new sound output that cannot play at all (the device could not be opened,
// nor any other).
inline constexpr const char* kOutputNotOpenedText =
    "The sound output you chose cannot be opened now, nor any other. Choose another one in the preferences.";

// The information dialog and its one message.
inline constexpr const char* kInformationCaption = "For your information...";
inline constexpr const char* kDontShowAgainCaption = "Don't show this again";
inline constexpr const char* kWelcomeText =
    "Welcome to Tamborillo!\n\nThis is a fun program that will make it easy for you to take apart and "
    "reconstruct drum rhythms (\"breakbeats\"). Although the program is easy to use, it's not immediately "
    "obvious how it works, so the first thing you should do is click the large \"Help\" button at the top "
    "right which will get you started.";

// The editor's command line (--help).
inline constexpr const char* kEditorCommandLineDescription =
    "The Tamborillo editor: take drum rhythms apart and put them back together.\n"
    "Opens the project file named, exactly as it is named; without one, an empty project.";
inline constexpr const char* kEditorProjectArgumentHelp = "A project file to open.";
inline constexpr const char* kEditorTooManyProjectsText = "one project file at most";

// The tempo: its readout in the pattern window and its dialog.
inline constexpr const char* kTempoReadoutPrefix = "Tempo ";
inline constexpr const char* kTempoReadoutSuffix = " BPM";
inline constexpr const char* kTempoNotSetText = "Tempo not set";
inline constexpr const char* kTempoCaption = "Tempo";
inline constexpr const char* kTempoFieldCaption = "Beats per minute:";
inline constexpr const char* kTempoFirstText =
    "No recording has a beat grid yet. Every grid you apply from now on, the first one included, is "
    "re-timed to this tempo.";
inline constexpr const char* kTempoRetimeText =
    "Every recording with a beat grid is re-timed to this tempo and its fragments are cut again, in one "
    "step that Undo takes back. Fragments that hold their own sound are kept as they are.";
inline constexpr const char* kTempoRefusedText =
    "Type the tempo as a number of beats per minute, such as 90 or 174.5.";
inline constexpr const char* kOneInlineFragmentKeptText =
    "One fragment holds its own sound and was kept as it is";
inline constexpr const char* kInlineFragmentsKeptText =
    " fragments hold their own sound and were kept as they are";
inline constexpr const char* kInlineFragmentsFitText =
    ": at a slower tempo they end in silence, at a faster one their ends are cut.";
