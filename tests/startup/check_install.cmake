# SPDX-License-Identifier: MIT
# Installs the build into PREFIX, and again into a DESTDIR, and checks where
# everything went, that the manifest lists every file and link installed, and
# that removing what it lists leaves nothing behind.
set(CMAKE_INSTALL_LIBDIR ${LIBDIR})
include(GNUInstallDirs)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tamborillo)
set(expected
  ${CMAKE_INSTALL_BINDIR}/tamborillo-cli
  ${CMAKE_INSTALL_BINDIR}/tamborillo
  ${CMAKE_INSTALL_LIBEXECDIR}/tamborillo/startup
  ${CMAKE_INSTALL_LIBEXECDIR}/tamborillo/Tamborillo.dat
  ${CMAKE_INSTALL_LIBDIR}/libQuorvantixPlayer.so.1
  ${CMAKE_INSTALL_LIBDIR}/libQuorvantixPlayer.so
  ${CMAKE_INSTALL_LIBDIR}/pkgconfig/tamborillo-player.pc
  ${CMAKE_INSTALL_LIBDIR}/cmake/TamborilloPlayer/TamborilloPlayerConfig.cmake
  ${CMAKE_INSTALL_LIBDIR}/cmake/TamborilloPlayer/TamborilloPlayerConfigVersion.cmake
  ${CMAKE_INSTALL_LIBDIR}/cmake/TamborilloPlayer/TamborilloPlayerTargets.cmake
  ${CMAKE_INSTALL_INCLUDEDIR}/tamborillo/player.h
  ${CMAKE_INSTALL_DATADIR}/applications/tamborillo.desktop
  ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/tamborillo.svg
  ${CMAKE_INSTALL_DATADIR}/mime/packages/tamborillo.xml
  ${CMAKE_INSTALL_DATADIR}/metainfo/org.fennowick.Tamborillo.metainfo.xml
  ${CMAKE_INSTALL_MANDIR}/man1/tamborillo.1.gz
  ${CMAKE_INSTALL_MANDIR}/man1/tamborillo-cli.1.gz
  ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/tamborillo-cli
  ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions/_tamborillo-cli
  ${docdir}/README.md
  ${docdir}/LICENSE)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/tamborillo.png)
endforeach()

function(install_into root prefix)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR} ${CMAKE_COMMAND} --install ${BUILD}
    --prefix ${prefix} RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
  endif()
endfunction()

# What the manifest lists (without the DESTDIR) is exactly what is there, files
# and links alike; taken away, it leaves folders only.
function(check_manifest root)
  file(STRINGS ${BUILD}/install_manifest.txt listed)
  if(DESTDIR)
    list(TRANSFORM listed PREPEND ${DESTDIR})
  endif()
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${root}/*)
  list(SORT listed)
  list(SORT present)
  if(NOT listed STREQUAL present)
    set(unlisted ${present})
    list(REMOVE_ITEM unlisted ${listed})
    message(SEND_ERROR "installed but not in install_manifest.txt: ${unlisted}")
  endif()
  file(REMOVE ${listed})
  file(GLOB_RECURSE left LIST_DIRECTORIES false ${root}/*)
  if(left)
    message(SEND_ERROR "left after removing the manifest's files: ${left}")
  endif()
endfunction()

set(DESTDIR "")
install_into(${PREFIX} ${PREFIX})
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file} AND NOT IS_SYMLINK ${PREFIX}/${file})
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()
# The link resolves to the launcher, beside which the editor lies.
file(REAL_PATH ${PREFIX}/${CMAKE_INSTALL_BINDIR}/tamborillo launcher)
file(REAL_PATH ${PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/tamborillo/startup installed)
if(NOT launcher STREQUAL installed)
  message(SEND_ERROR "bin/tamborillo leads to ${launcher}, not to ${installed}")
endif()
file(STRINGS ${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tamborillo.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=tamborillo %f")
  message(SEND_ERROR "the desktop entry runs ${exec}")
endif()
# The metainfo, the desktop entry it names and the icons, as AppStream reads an
# installed tree.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX} RESULT_VARIABLE result
  OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "(^|\n)[EW]: ")
  message(SEND_ERROR "appstreamcli validate-tree:\n${output}")
endif()
check_manifest(${PREFIX})

# A packager's install: --prefix /usr under a DESTDIR.
set(DESTDIR ${PREFIX}-destdir)
install_into(${DESTDIR} /usr)
if(NOT EXISTS ${DESTDIR}/usr/${CMAKE_INSTALL_BINDIR}/tamborillo-cli)
  message(SEND_ERROR "nothing went into DESTDIR/usr")
endif()
check_manifest(${DESTDIR})
file(REMOVE_RECURSE ${PREFIX} ${DESTDIR})
