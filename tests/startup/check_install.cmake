# SPDX-License-Identifier: MIT
# Installs the build into PREFIX and checks where everything went.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE result
  OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
include(GNUInstallDirs)
set(expected
  ${CMAKE_INSTALL_BINDIR}/tamborillo-cli
  ${CMAKE_INSTALL_BINDIR}/tamborillo
  ${CMAKE_INSTALL_LIBDIR}/libQuorvantixPlayer.so
  ${CMAKE_INSTALL_LIBEXECDIR}/tamborillo/startup
  ${CMAKE_INSTALL_LIBEXECDIR}/tamborillo/Tamborillo.dat
  ${CMAKE_INSTALL_DATADIR}/applications/tamborillo.desktop
  ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps/tamborillo.png
  ${CMAKE_INSTALL_DATADIR}/mime/packages/tamborillo.xml)
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The link resolves to the launcher, beside which the editor lies.
file(REAL_PATH ${PREFIX}/${CMAKE_INSTALL_BINDIR}/tamborillo launcher)
file(REAL_PATH ${PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/tamborillo/startup installed)
if(NOT launcher STREQUAL installed)
  message(FATAL_ERROR "bin/tamborillo leads to ${launcher}, not to ${installed}")
endif()
file(STRINGS ${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tamborillo.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=tamborillo %f")
  message(FATAL_ERROR "the desktop entry runs ${exec}")
endif()
file(REMOVE_RECURSE ${PREFIX})
