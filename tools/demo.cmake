# quenlor-toolkit-demo: the toolkit on the real terminal, for trying terminals
# out and for the terminal's end-to-end story.
add_executable(quenlor-toolkit-demo ${CMAKE_CURRENT_LIST_DIR}/demo.cpp)
target_compile_options(quenlor-toolkit-demo PRIVATE ${QUENLOR_WARNINGS})
target_link_libraries(quenlor-toolkit-demo PRIVATE quenlor_editor)
set_target_properties(quenlor-toolkit-demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
