# SPDX-License-Identifier: MIT
# Re-timing: the interpolation alone, and the whole ResampleTo with its reading
# and its side file.
if(TARGET tamborillo_model)
  tamborillo_bench(import_bench import_bench.cpp)
  target_link_libraries(import_bench PRIVATE tamborillo_model)
endif()
