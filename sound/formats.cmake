# SPDX-License-Identifier: MIT
# Recordings in other formats: read with libsndfile, brought to 44 100 Hz with
# soxr. Only this layer of the program sees the two libraries;
# tamborillo_sound_formats carries them to whatever links a copy of the
# layer's sources (the fuzz build) and to the tests that make recordings.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
add_library(tamborillo_sound_formats INTERFACE)
target_link_libraries(tamborillo_sound_formats INTERFACE PkgConfig::SNDFILE PkgConfig::SOXR)

target_sources(tamborillo_sound PRIVATE
  sound_file.cpp sound_file.h
  conversion.cpp conversion.h)
target_link_libraries(tamborillo_sound PRIVATE tamborillo_sound_formats)
