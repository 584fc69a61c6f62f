# SPDX-License-Identifier: MIT
# Renders in the other sound file formats and rates, and an export.
if(TARGET tamborillo_app_export)
  tamborillo_bench(export_bench export_bench.cpp)
  target_link_libraries(export_bench PRIVATE tamborillo_app_export)
endif()
