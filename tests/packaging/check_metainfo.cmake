# SPDX-License-Identifier: MIT
# The AppStream metainfo validates as the build writes it, and as a build given
# the screenshots' web address writes it.
include(${SOURCE}/packaging/metainfo.cmake)
file(MAKE_DIRECTORY ${OUT})
tamborillo_write_metainfo(${SOURCE}/resources/tamborillo.metainfo.xml.in ${OUT}/with-screenshots.metainfo.xml
  "https://tamborillo.invalid/docs/screenshots" 0.1 2026-12-25)
foreach(file ${BUILT} ${OUT}/with-screenshots.metainfo.xml)
  # --no-net: the check must not depend on the network or on the address given.
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${file} RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # Only the id's capital letters, which AppStream merely notes, may be said.
  string(REGEX REPLACE "P: [^\n]*cid-contains-uppercase-letter[^\n]*\n" "" rest "${output}")
  if(NOT result EQUAL 0 OR rest MATCHES "(^|\n)[EWI]: ")
    message(SEND_ERROR "appstreamcli on ${file}:\n${output}")
  endif()
endforeach()
