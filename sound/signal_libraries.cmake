# SPDX-License-Identifier: MIT
# Beat detection (aubio) and keep-pitch re-timing (Rubber Band), each behind
# an interface of our own. Both libraries are GPL, so a build with either is
# GPL as a whole; without them the features say they are not in this build.
option(TAMBORILLO_AUBIO "Find beats and tempo with aubio (GPL)" ON)
option(TAMBORILLO_RUBBERBAND "Re-time keeping the pitch with Rubber Band (GPL)" ON)

# Each library is linked only into a module of its own, which the sound layer
# loads on first use (signal_modules.cpp): they bring in a hundred shared
# libraries that a start which never finds a beat should not pay for.
target_sources(tamborillo_sound PRIVATE
  beat_detection.cpp beat_detection.h hit_analysis.h
  pitch_stretch.h retimer.h
  signal_modules.cpp signal_modules.h)

function(tamborillo_signal_module name source package)
  pkg_check_modules(TAMBORILLO_${name}_LIB REQUIRED IMPORTED_TARGET ${package})
  add_library(tamborillo-${package} MODULE ${source})
  target_include_directories(tamborillo-${package} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(tamborillo-${package} PRIVATE PkgConfig::TAMBORILLO_${name}_LIB tamborillo_warnings)
  target_link_options(tamborillo-${package} PRIVATE -Wl,--exclude-libs,ALL)
  set_target_properties(tamborillo-${package} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # The player library never finds beats nor stretches: the programs' part.
  tamborillo_install_module(tamborillo-${package} programs)
  add_dependencies(tamborillo_sound tamborillo-${package})
endfunction()

if(TAMBORILLO_AUBIO)
  tamborillo_signal_module(AUBIO aubio_hits.cpp aubio)
endif()
if(TAMBORILLO_RUBBERBAND)
  tamborillo_signal_module(RUBBERBAND rubberband_stretch.cpp rubberband)
endif()
target_compile_definitions(tamborillo_sound PRIVATE
  TAMBORILLO_WITH_AUBIO=$<BOOL:${TAMBORILLO_AUBIO}>
  TAMBORILLO_WITH_RUBBERBAND=$<BOOL:${TAMBORILLO_RUBBERBAND}>)
