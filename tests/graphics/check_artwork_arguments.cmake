# SPDX-License-Identifier: MIT
# The artwork tool's arguments: --help prints its usage and succeeds; an
# option it does not know is refused with the usage, and no folder is made
# under its name.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${TOOL}" --help WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out MATCHES "^usage: .* RESOURCES \\[PREVIEWS\\]")
  message(FATAL_ERROR "--help: status ${result}, output '${out}'")
endif()
foreach(arguments IN ITEMS "--bogus" "resources;--previews" "")
  execute_process(COMMAND "${TOOL}" ${arguments} WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE result
    ERROR_VARIABLE err)
  if(NOT result EQUAL 2 OR NOT err MATCHES "^usage: ")
    message(SEND_ERROR "'${arguments}': status ${result}, error '${err}'")
  endif()
endforeach()
file(GLOB made "${OUT}/*")
if(made)
  message(FATAL_ERROR "refused arguments made ${made}")
endif()
