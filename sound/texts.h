// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts of the sound layer: the sound device, playback, WAV files.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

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
// Reading a WAV file's header.
inline constexpr const char* kCorruptWavText = "File is corrupted or not a valid .WAV.";
inline constexpr const char* kCompressedWavText =
    "File is compressed or in an unsupported format. Use standard uncompressed files.";
inline constexpr const char* kNotStereoWavText =
    "File isn't 16-bit stereo. Sorry, but only 16-bit stereo files are "
    "supported. You can convert files using Sound Recorder.";

// Writing a rendered file.
inline constexpr const char* kRenderCreateText = "Couldn't create the rendered data file.";
inline constexpr const char* kRenderRiffText = "Problem in creating rendered data file. Check disk space.";
inline constexpr const char* kRenderWriteText = "Problem in writing rendered data file. Check disk space.";
inline constexpr const char* kRenderCloseText = "Problem in closing rendered data file. Check disk space.";

// Beat detection, and the stretch that keeps the pitch, in a build without them.
inline constexpr const char* kNoDetectorText =
    "This build cannot find beats: it was made without aubio (the build option TAMBORILLO_AUBIO).";
inline constexpr const char* kNoBeatText = "No steady beat can be heard in this recording.";

inline constexpr const char* kNoStretcherText =
    "This build cannot keep the pitch when it re-times: it was made without "
    "Rubber Band (the build option TAMBORILLO_RUBBERBAND).";
// The same, installed but not loadable (a library gone, another version); the
// system's reason follows.
inline constexpr const char* kDetectorNotLoadedText =
    "Beats cannot be found now: the beat finder cannot be loaded: ";
inline constexpr const char* kStretcherNotLoadedText =
    "The pitch cannot be kept now: the stretcher cannot be loaded: ";
