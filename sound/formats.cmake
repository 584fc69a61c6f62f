# SPDX-License-Identifier: MIT
# Recordings in other formats: read with libsndfile, brought to 44 100 Hz with
# soxr (found by encoders.cmake, and loaded through the codec module). They
# are part of the layer itself, as the model's import converts.
target_sources(tamborillo_sound PRIVATE
  sound_file.cpp sound_file.h
  conversion.cpp conversion.h
  codec_libraries.cpp codec_libraries.h)
tamborillo_codec_headers(tamborillo_sound)
