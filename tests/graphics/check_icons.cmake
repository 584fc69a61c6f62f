# SPDX-License-Identifier: MIT
# The desktop's icons: each PNG is the size its name says (the icon theme files
# it by that), and the SVG, drawn by the desktop's own renderer, is the picture
# that the PNGs are at their sizes.
foreach(size 16 32 48 64 128 256)
  set(png ${RESOURCES}/tamborillo-${size}.png)
  file(READ ${png} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(SEND_ERROR "tamborillo-${size}.png is ${width} x ${height}, not ${size} x ${size}")
  endif()
endforeach()

file(MAKE_DIRECTORY ${OUT})
foreach(size 64 256)
  execute_process(COMMAND ${RSVG} -w ${size} -h ${size} ${RESOURCES}/tamborillo.svg -o ${OUT}/svg-${size}.png
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the SVG icon cannot be drawn: ${error}")
  endif()
  # ImageMagick's compare prints the difference on standard error, "absolute (normalised)".
  execute_process(COMMAND ${COMPARE} -metric RMSE ${OUT}/svg-${size}.png ${RESOURCES}/tamborillo-${size}.png
    null: ERROR_VARIABLE difference)
  if(NOT difference MATCHES "\\(([0-9.e-]+)\\)")
    message(FATAL_ERROR "compare said: ${difference}")
  endif()
  if(CMAKE_MATCH_1 GREATER 0.02)
    message(SEND_ERROR "the SVG drawn at ${size} differs from tamborillo-${size}.png by ${CMAKE_MATCH_1}")
  endif()
endforeach()
