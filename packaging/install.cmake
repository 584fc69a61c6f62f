# SPDX-License-Identifier: MIT
# Installing, as a packager does (cmake --install, with --prefix and DESTDIR):
#   programs:     tamborillo-cli in bin; the launcher and the editor in a folder
#                 of their own (the launcher starts the editor beside itself),
#                 reached through the link bin/tamborillo; the desktop entry,
#                 icons, MIME type, AppStream metainfo, manual pages, shell
#                 completion, README and LICENSE
#   player:       the player library, by its soname
#   development:  its header, the unversioned link, pkg-config and CMake files
# Every file, the link included, is listed in install_manifest.txt.

# The documentation goes where the package's name says, share/doc/tamborillo
# (GNUInstallDirs would name it after the project, Tamborillo).
set(TAMBORILLO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tamborillo)

# The date of this release, in the manual pages and the metainfo.
set(TAMBORILLO_RELEASE_DATE 2026-12-25)

# Manual pages, written in roff, with the install folders filled in, and
# compressed as manual pages are installed.
find_program(TAMBORILLO_GZIP gzip REQUIRED)
function(tamborillo_man_page name)
  set(TAMBORILLO_MAN_DATE ${TAMBORILLO_RELEASE_DATE})
  set(TAMBORILLO_PROGRAM_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tamborillo)
  set(TAMBORILLO_DOC_DIR ${CMAKE_INSTALL_PREFIX}/${TAMBORILLO_DOC_DIR})
  set(TAMBORILLO_INCLUDE_DIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${name}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND ${TAMBORILLO_GZIP} -9 -n -c ${page} > ${page}.gz
    DEPENDS ${page} VERBATIM)
  add_custom_target(tamborillo_man_${name} ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endfunction()

if(TARGET tamborillo-cli)
  install(TARGETS tamborillo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  tamborillo_man_page(tamborillo-cli)
  install(FILES cli/completion/tamborillo-cli.bash RENAME tamborillo-cli
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT programs)
  install(FILES cli/completion/_tamborillo-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
    COMPONENT programs)
endif()

if(TARGET startup AND TARGET tamborillo_editor_program)
  set(program_dir ${CMAKE_INSTALL_LIBEXECDIR}/tamborillo)
  install(TARGETS startup tamborillo_editor_program RUNTIME DESTINATION ${program_dir} COMPONENT programs)
  tamborillo_man_page(tamborillo)
  # The link is made here, in the build, and installed as a file: so the
  # manifest lists it and removing the manifest's files leaves nothing behind.
  file(RELATIVE_PATH launcher_link ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tamborillo/startup)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install-links)
  file(CREATE_LINK ${launcher_link} ${PROJECT_BINARY_DIR}/install-links/tamborillo SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/install-links/tamborillo DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT programs)

  install(FILES resources/tamborillo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT programs)
  foreach(size 16 32 48 64 128 256)
    install(FILES resources/tamborillo-${size}.png RENAME tamborillo.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT programs)
  endforeach()
  install(FILES resources/tamborillo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    COMPONENT programs)
  install(FILES resources/tamborillo-mime.xml RENAME tamborillo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT programs)

  include(packaging/metainfo.cmake)
  set(TAMBORILLO_SCREENSHOTS_URL "" CACHE STRING
    "Web address where docs/screenshots/ is published, for the AppStream metainfo (empty: no screenshots)")
  set(TAMBORILLO_METAINFO ${PROJECT_BINARY_DIR}/${TAMBORILLO_APPSTREAM_ID}.metainfo.xml)
  tamborillo_write_metainfo(${PROJECT_SOURCE_DIR}/resources/tamborillo.metainfo.xml.in ${TAMBORILLO_METAINFO}
    "${TAMBORILLO_SCREENSHOTS_URL}" ${PROJECT_VERSION} ${TAMBORILLO_RELEASE_DATE})
  install(FILES ${TAMBORILLO_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT programs)
endif()

install(FILES README.md LICENSE docs/project-format.md docs/build-description.md
  DESTINATION ${TAMBORILLO_DOC_DIR} COMPONENT programs)

if(TARGET QuorvantixPlayer)
  install(TARGETS QuorvantixPlayer EXPORT TamborilloPlayerTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT player NAMELINK_COMPONENT development)
  install(FILES include/tamborillo/player.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tamborillo
    COMPONENT development)

  # pkg-config: the prefix is found from where the file lies, so an install
  # with another --prefix or a DESTDIR copied elsewhere still names itself.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(pc_prefix ${CMAKE_INSTALL_PREFIX})
  else()
    file(RELATIVE_PATH pc_up /prefix/${pc_dir} /prefix)
    set(pc_prefix "\${pcfiledir}/${pc_up}")
  endif()
  set(pc_libdir ${CMAKE_INSTALL_LIBDIR})
  set(pc_includedir ${CMAKE_INSTALL_INCLUDEDIR})
  foreach(dir pc_libdir pc_includedir)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "\${prefix}/${${dir}}")
    endif()
  endforeach()
  configure_file(packaging/tamborillo-player.pc.in ${PROJECT_BINARY_DIR}/tamborillo-player.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/tamborillo-player.pc DESTINATION ${pc_dir} COMPONENT development)

  # find_package(TamborilloPlayer) gives the imported target Tamborillo::Player.
  include(CMakePackageConfigHelpers)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TamborilloPlayer)
  install(EXPORT TamborilloPlayerTargets NAMESPACE Tamborillo:: DESTINATION ${cmake_dir}
    COMPONENT development)
  configure_package_config_file(packaging/TamborilloPlayerConfig.cmake.in
    ${PROJECT_BINARY_DIR}/TamborilloPlayerConfig.cmake INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/TamborilloPlayerConfigVersion.cmake
    VERSION ${TAMBORILLO_PLAYER_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/TamborilloPlayerConfig.cmake
    ${PROJECT_BINARY_DIR}/TamborilloPlayerConfigVersion.cmake DESTINATION ${cmake_dir} COMPONENT development)
endif()
