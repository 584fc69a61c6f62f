# SPDX-License-Identifier: MIT
# The pattern window's drag preview and the editor's paint, in the editor
# itself on Qt's offscreen platform.
if(TARGET tamborillo_editor AND TARGET tamborillo_test_support)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  tamborillo_bench(editor_bench editor_bench.cpp)
  target_link_libraries(editor_bench PRIVATE tamborillo_editor tamborillo_editor_resources
    tamborillo_test_support Qt6::Test)
endif()

# An idle Qt window of the editor's size, for the idle figure.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
add_executable(idle_window idle_window.cpp)
target_link_libraries(idle_window PRIVATE Qt6::Widgets tamborillo_warnings)
