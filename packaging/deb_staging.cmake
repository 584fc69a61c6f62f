# SPDX-License-Identifier: MIT
# Run by CPack on the staged files, before the package is made: what Debian's
# own tools do to a package's files. The programs and the library lose the
# compiler's .comment and .note sections (CPack's strip keeps them), and
# LICENSE goes, as the copyright file beside it holds the same text.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46") # ELF
    execute_process(COMMAND ${CPACK_TAMBORILLO_OBJCOPY} --remove-section=.comment --remove-section=.note ${file}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "objcopy failed on ${file}")
    endif()
  endif()
endforeach()
foreach(file IN LISTS staged)
  if(file MATCHES "/usr/share/doc/tamborillo/LICENSE$")
    file(REMOVE ${file})
  endif()
endforeach()
