# SPDX-License-Identifier: MIT
# Fails when a file outside platform/ includes PortAudio or ALSA, or when model/,
# sound/ or graphics/ include Qt.
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/model/* ${ROOT}/sound/* ${ROOT}/graphics/* ${ROOT}/player/* ${ROOT}/editor/*
  ${ROOT}/startup/* ${ROOT}/cli/*)
set(bad "")
foreach(f ${sources})
  if(NOT f MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](portaudio|alsa/)")
  if(lines)
    list(APPEND bad "${f}: ${lines}")
  endif()
  if(f MATCHES "^(model|sound|graphics)/")
    file(STRINGS ${ROOT}/${f} qt REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    if(qt)
      list(APPEND bad "${f}: ${qt}")
    endif()
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "Includes across the layers:\n${bad}")
endif()
