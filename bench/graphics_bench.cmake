# SPDX-License-Identifier: MIT
tamborillo_bench(graphics_bench ${PROJECT_SOURCE_DIR}/bench/graphics_bench.cpp)
target_link_libraries(graphics_bench PRIVATE tamborillo_graphics)
if(TARGET tamborillo_wave_pictures AND TARGET tamborillo_test_support)
  target_compile_definitions(graphics_bench PRIVATE TAMBORILLO_BENCH_MODEL=1)
  target_link_libraries(graphics_bench PRIVATE tamborillo_wave_pictures tamborillo_test_support)
endif()
