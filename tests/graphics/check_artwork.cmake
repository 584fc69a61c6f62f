# SPDX-License-Identifier: MIT
# Draws the artwork anew and checks that every file the tool writes is the
# committed one, byte for byte: the resources can always be rebuilt from it.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the artwork tool failed: ${result}")
endif()
file(GLOB drawn RELATIVE "${OUT}" "${OUT}/*")
list(LENGTH drawn count)
if(count EQUAL 0)
  message(FATAL_ERROR "the artwork tool wrote nothing")
endif()
foreach(name IN LISTS drawn)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${RESOURCES}/${name}"
    RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(SEND_ERROR "resources/${name} is not what tools/artwork draws; run the tool and commit its output")
  endif()
endforeach()
