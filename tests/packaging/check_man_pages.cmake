# SPDX-License-Identifier: MIT
# The manual pages format without a warning, as lintian checks them.
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
    ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${page} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR warnings)
    message(SEND_ERROR "${page}:\n${warnings}")
  endif()
endforeach()
