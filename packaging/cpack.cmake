# SPDX-License-Identifier: MIT
# A Debian package of everything the install puts in place, made with
#   cpack -G DEB      (in a build configured with -DCMAKE_INSTALL_PREFIX=/usr)
# tools/check_package.sh makes one as a packager would and checks it.
#
# Dependencies come from dpkg-shlibdeps, the shlibs file of the player library
# from its soname; the loader's cache is refreshed through the ldconfig
# trigger, and the desktop's caches (MIME types, desktop entries, icons)
# through the triggers their own packages hold, so there are no maintainer
# scripts.
set(TAMBORILLO_PACKAGE_MAINTAINER "The Tamborillo developers <developers@tamborillo.invalid>" CACHE STRING
  "The package's maintainer, \"Name <address>\": set it to whoever publishes the package")

# The copyright file in Debian's format, its licence text from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(TAMBORILLO_LICENSE_TEXT "")
set(TAMBORILLO_COPYRIGHT "")
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(TAMBORILLO_COPYRIGHT ${CMAKE_MATCH_1})
  elseif(TAMBORILLO_COPYRIGHT) # the text after the copyright line
    if(line STREQUAL "")
      string(APPEND TAMBORILLO_LICENSE_TEXT " .\n")
    else()
      string(APPEND TAMBORILLO_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" TAMBORILLO_LICENSE_TEXT "${TAMBORILLO_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" TAMBORILLO_LICENSE_TEXT "${TAMBORILLO_LICENSE_TEXT}")
configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${TAMBORILLO_DOC_DIR} COMPONENT package EXCLUDE_FROM_ALL)

# What lintian says of the package and is so on purpose, each with its reason.
install(FILES packaging/lintian/tamborillo DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  COMPONENT package EXCLUDE_FROM_ALL)

# The changelog, compressed as Debian keeps it.
configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${TAMBORILLO_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(tamborillo_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${TAMBORILLO_DOC_DIR} COMPONENT package EXCLUDE_FROM_ALL)

# The package's own files (copyright, changelog, lintian's overrides) only go
# into the package: every component, in one package.
set(CPACK_COMPONENTS_ALL programs player development package)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamborillo)
set(CPACK_PACKAGE_VENDOR fennowick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAMBORILLO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "take drum rhythms apart and put them back together")
set(CPACK_PACKAGE_DESCRIPTION "Tamborillo takes drum rhythms (breakbeats) apart and puts them back
together. Up to four 16-bit stereo WAV recordings are given beat grids; whole
beats are cut out as fragments and arranged on patterns with loop marks, heard
through the sound card, saved as project files and rendered to WAV files.

The package holds the editor with its launcher, tamborillo-cli, which
renders, inspects, plays, re-times and builds projects without a window, and
the player library libQuorvantixPlayer, with which games and other programs
play the music of a project, with its header, pkg-config and CMake files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAMBORILLO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins, qt6-wayland") # sound through PulseAudio; Wayland
# The symbols the library exports, each since the version that first had it:
# exactly the four functions (a test holds the library to them).
configure_file(packaging/symbols.in ${PROJECT_BINARY_DIR}/packaging/symbols COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers
  ${PROJECT_BINARY_DIR}/packaging/symbols)
find_program(TAMBORILLO_OBJCOPY objcopy)
set(CPACK_TAMBORILLO_OBJCOPY ${TAMBORILLO_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb_control.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
