// SPDX-License-Identifier: MIT
#pragma once

#include <sndfile.h>
#include <soxr.h>

// The sound file library (libsndfile, with the codecs it brings: FLAC,
// Vorbis, Opus, MPEG) and the resampler (soxr, with OpenMP) live in a module
// of their own, loaded the first time a recording in another format is read,
// a render is written in one, or a recording is converted: a dozen shared
// libraries that every start of every program paid for before, though a
// project of plain WAV files never needs them. The calls go through this
// table, under the libraries' own names.
struct CCodecLibraries {
    int version;
    // libsndfile
    decltype(&::sf_open_virtual) sf_open_virtual;
    decltype(&::sf_close) sf_close;
    decltype(&::sf_command) sf_command;
    decltype(&::sf_error) sf_error;
    decltype(&::sf_strerror) sf_strerror;
    decltype(&::sf_readf_float) sf_readf_float;
    decltype(&::sf_readf_short) sf_readf_short;
    decltype(&::sf_writef_float) sf_writef_float;
    decltype(&::sf_writef_int) sf_writef_int;
    decltype(&::sf_writef_short) sf_writef_short;
    // soxr
    decltype(&::soxr_create) soxr_create;
    decltype(&::soxr_delete) soxr_delete;
    decltype(&::soxr_process) soxr_process;
    decltype(&::soxr_io_spec) soxr_io_spec;
    decltype(&::soxr_quality_spec) soxr_quality_spec;
    decltype(&::soxr_runtime_spec) soxr_runtime_spec;
};
inline constexpr int kCodecLibrariesVersion = 1;
inline constexpr const char* kCodecModuleFile = "libtamborillo-codecs.so";
inline constexpr const char* kCodecModuleEntry = "TamborilloCodecLibraries";

// The table, the module loaded on first use and kept. Throws CSoundFileError
// (sound_file.h), saying why, when the module cannot be loaded.
const CCodecLibraries& Codecs();
