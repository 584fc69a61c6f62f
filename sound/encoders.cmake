# SPDX-License-Identifier: MIT
# Sound files in other formats and at other rates: libsndfile writes them and
# soxr changes the rate, both only inside sound/, behind audio_file.h.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET GLOBAL soxr)
target_sources(tamborillo_sound PRIVATE
  audio_format.cpp audio_format.h
  audio_file.cpp audio_file.h
  midi_file.cpp midi_file.h)
target_link_libraries(tamborillo_sound PRIVATE PkgConfig::SNDFILE PkgConfig::SOXR)
