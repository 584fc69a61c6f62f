# SPDX-License-Identifier: MIT
# Sound files in other formats and at other rates, and MIDI files: libsndfile
# writes the sound files and soxr changes the rate, both only inside sound/,
# behind audio_file.h. A library of its own, so that only the programs that
# export (not the player library) depend on them.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET GLOBAL soxr)
add_library(tamborillo_sound_files STATIC
  audio_format.cpp audio_format.h
  audio_file.cpp audio_file.h
  midi_file.cpp midi_file.h)
target_include_directories(tamborillo_sound_files PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tamborillo_sound_files PUBLIC tamborillo_sound
  PRIVATE PkgConfig::SNDFILE PkgConfig::SOXR tamborillo_warnings)
set_target_properties(tamborillo_sound_files PROPERTIES POSITION_INDEPENDENT_CODE ON)
