# SPDX-License-Identifier: MIT
# Sound files in other formats and at other rates, and MIDI files: libsndfile
# writes the sound files and soxr changes the rate, both only inside sound/,
# behind audio_file.h. A library of its own, so that only the programs that
# export (not the player library) have this code.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET GLOBAL soxr)

# The two libraries themselves are linked only into the codec module
# (codec_libraries.h), which the code below loads on first use; it needs
# their headers alone.
function(tamborillo_codec_headers target)
  target_include_directories(${target} PRIVATE
    $<TARGET_PROPERTY:PkgConfig::SNDFILE,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:PkgConfig::SOXR,INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()
add_library(tamborillo-codecs MODULE codec_module.cpp codec_libraries.h)
target_include_directories(tamborillo-codecs PRIVATE ${PROJECT_SOURCE_DIR})
# The module only hands out the libraries' entry points and calls nothing of
# the C library itself; a linker dropping what is not needed would leave it
# without libc, which a shared object must name.
target_link_libraries(tamborillo-codecs PRIVATE PkgConfig::SNDFILE PkgConfig::SOXR tamborillo_warnings)
target_link_options(tamborillo-codecs PRIVATE LINKER:--no-as-needed)
set_target_properties(tamborillo-codecs PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
tamborillo_install_module(tamborillo-codecs)
add_dependencies(tamborillo_sound tamborillo-codecs)
add_library(tamborillo_sound_files STATIC
  audio_format.cpp audio_format.h
  audio_file.cpp audio_file.h
  midi_file.cpp midi_file.h)
target_include_directories(tamborillo_sound_files PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tamborillo_sound_files PUBLIC tamborillo_sound PRIVATE tamborillo_warnings)
tamborillo_codec_headers(tamborillo_sound_files)
set_target_properties(tamborillo_sound_files PROPERTIES POSITION_INDEPENDENT_CODE ON)
