# SPDX-License-Identifier: MIT
# Rendering a long group into a file, and reading a project file.
if(TARGET tamborillo_app)
  tamborillo_bench(model_bench model_bench.cpp)
  target_link_libraries(model_bench PRIVATE tamborillo_app)
endif()

# What the undo history holds.
if(TARGET tamborillo_model)
  tamborillo_bench(history_bench history_bench.cpp)
  target_link_libraries(history_bench PRIVATE tamborillo_model)
endif()
