# SPDX-License-Identifier: MIT
# Beat detection and the keep-pitch stretch of a 4-minute loop.
if(TARGET tamborillo_sound)
  tamborillo_bench(tempo_bench tempo_bench.cpp)
  target_link_libraries(tempo_bench PRIVATE tamborillo_sound)
  target_include_directories(tempo_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
