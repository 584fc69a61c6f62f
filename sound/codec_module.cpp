// SPDX-License-Identifier: MIT
// The codec module: the sound file library's and the resampler's entry
// points, for the programs that load it.
#include "sound/codec_libraries.h"

namespace {

const CCodecLibraries kLibraries = {
    kCodecLibrariesVersion,
    sf_open_virtual,
    sf_close,
    sf_command,
    sf_error,
    sf_strerror,
    sf_readf_float,
    sf_readf_short,
    sf_writef_float,
    sf_writef_int,
    sf_writef_short,
    soxr_create,
    soxr_delete,
    soxr_process,
    soxr_io_spec,
    soxr_quality_spec,
    soxr_runtime_spec,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const CCodecLibraries* TamborilloCodecLibraries()
{
    return &kLibraries;
}
