// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/settings.h"
#include "platform/sound_backends.h"
#include "sound/audio_format.h"

class CCliServices;

// Where a command writes: results to out, reports and progress to err. Progress
// lines are drawn only when err is a terminal, so pipes and logs stay clean.
// A command whose out stops taking what it writes (the reader of a pipe has
// gone) fails without a report of its own: the owner of out knows the reason
// and says it.
struct CCliContext {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal;
    CCliServices& services;
    bool outIsTerminal = false; // a file's bytes do not belong there
};

// Which patterns a render or a play takes: the current pattern unless one of
// the two is given.
struct CPatternChoice {
    std::int32_t pattern = -1; // 0-based index into the list; -1: not given
    std::int32_t group = 0;    // 1..9; 0: not given
};

struct CRenderRequest {
    std::string projectPath;
    std::string outPath;
    CPatternChoice choice;
    CAmplification amplification;
    CAudioFormat format;
};

struct CExportCommandRequest {
    std::string projectPath;
    std::string folder;
    bool fragments = false, sfz = false, midi = false; // none given: all three
    CAudioFormat format;
    bool force = false;
};

struct CPlayRequest {
    std::string projectPath;
    CPatternChoice choice;
    CAmplification amplification;
    CAudioChoice audio; // --audio, else the first sound system that answers
};

struct CInfoRequest {
    std::string projectPath;
    bool json = false;
    // Where --json writes inline fragments' frames; empty: nowhere, as info
    // writes no file unless asked to (inline fragments then name no WAV file).
    std::string framesFolder;
};

struct CBuildRequest {
    std::string descriptionPath;
    std::string outPath;
};

struct CCollectRequest {
    std::string projectPath;
    std::string folder;
};

struct CRetimeRequest {
    std::string wavPath;
    std::int32_t startMark = 0;
    std::int32_t endMark = 0;
    std::int32_t beats = 1;
    std::int32_t beatLength = 1;
    bool keepPitch = false; // stretch keeping the pitch, not the classic re-timing
};

struct CDetectRequest {
    std::string wavPath;
    bool json = false;
};

// Each returns the exit status: 0 done, 1 failed (reported on err).
int RenderCommand(const CRenderRequest& request, CCliContext& context);
int PlayCommand(const CPlayRequest& request, CCliContext& context);

struct CPlayMidiRequest {
    std::string projectPath;
    CAmplification amplification;
    CAudioChoice audio;
};

// Plays the fragments from MIDI notes at the port "Tamborillo MIDI in" until
// Ctrl-C (status 130) or a kill (143).
int PlayMidiCommand(const CPlayMidiRequest& request, CCliContext& context);
int InfoCommand(const CInfoRequest& request, CCliContext& context);
int RetimeCommand(const CRetimeRequest& request, CCliContext& context);
int BuildCommand(const CBuildRequest& request, CCliContext& context);
int ExportCommand(const CExportCommandRequest& request, CCliContext& context);
int CollectCommand(const CCollectRequest& request, CCliContext& context);
int DetectCommand(const CDetectRequest& request, CCliContext& context);
// Lists the sound systems and the output devices of those that answer.
int DevicesCommand(CCliContext& context);
