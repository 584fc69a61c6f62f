# SPDX-License-Identifier: MIT
# Re-timing: the interpolation alone, and the whole ResampleTo with its reading
# and its side file; converting a recording in another format on its import
# (the benchmark makes its FLAC with libsndfile).
if(TARGET tamborillo_model)
  tamborillo_bench(import_bench import_bench.cpp)
  target_link_libraries(import_bench PRIVATE tamborillo_model PkgConfig::SNDFILE)
endif()
