# SPDX-License-Identifier: MIT
# Beat detection (aubio) and keep-pitch re-timing (Rubber Band), each behind
# an interface of our own. Both libraries are GPL, so a build with either is
# GPL as a whole; without them the features say they are not in this build.
option(TAMBORILLO_AUBIO "Find beats and tempo with aubio (GPL)" ON)
option(TAMBORILLO_RUBBERBAND "Re-time keeping the pitch with Rubber Band (GPL)" ON)

# The libraries themselves, for tamborillo_sound and for any copy of its
# sources (the fuzz build's instrumented one).
add_library(tamborillo_signal_libraries INTERFACE)
target_link_libraries(tamborillo_sound PRIVATE tamborillo_signal_libraries)

target_sources(tamborillo_sound PRIVATE
  beat_detection.cpp beat_detection.h hit_analysis.h
  pitch_stretch.h retimer.h)
if(TAMBORILLO_AUBIO)
  pkg_check_modules(TAMBORILLO_AUBIO_LIB REQUIRED IMPORTED_TARGET aubio)
  target_sources(tamborillo_sound PRIVATE aubio_hits.cpp)
  target_link_libraries(tamborillo_signal_libraries INTERFACE PkgConfig::TAMBORILLO_AUBIO_LIB)
else()
  target_sources(tamborillo_sound PRIVATE no_hits.cpp)
endif()
if(TAMBORILLO_RUBBERBAND)
  pkg_check_modules(TAMBORILLO_RUBBERBAND_LIB REQUIRED IMPORTED_TARGET rubberband)
  target_sources(tamborillo_sound PRIVATE rubberband_stretch.cpp)
  target_link_libraries(tamborillo_signal_libraries INTERFACE PkgConfig::TAMBORILLO_RUBBERBAND_LIB)
else()
  target_sources(tamborillo_sound PRIVATE no_stretch.cpp)
endif()
