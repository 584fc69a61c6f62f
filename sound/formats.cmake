# SPDX-License-Identifier: MIT
# Recordings in other formats: read with libsndfile, brought to 44 100 Hz with
# soxr (the libraries found by encoders.cmake). They are part of the layer
# itself, as the model's import converts; the player library, which imports
# nothing, links them as needed only, so it never loads them.
target_sources(tamborillo_sound PRIVATE
  sound_file.cpp sound_file.h
  conversion.cpp conversion.h)
target_link_libraries(tamborillo_sound PRIVATE PkgConfig::SNDFILE PkgConfig::SOXR)
