# The SVG renderer of the headless screen, and the program that makes the
# README's pictures from scripted sessions of the real editor.
add_library(quenlor_screenshot STATIC ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp)
target_include_directories(quenlor_screenshot PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(quenlor_screenshot PRIVATE ${QUENLOR_WARNINGS})
target_link_libraries(quenlor_screenshot PUBLIC quenlor_toolkit)

add_library(quenlor_screenshots STATIC ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp)
target_compile_options(quenlor_screenshots PRIVATE ${QUENLOR_WARNINGS})
target_link_libraries(quenlor_screenshots PUBLIC quenlor_screenshot quenlor_editor quenlor_headless)

add_executable(quenlor-screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots-main.cpp)
target_compile_options(quenlor-screenshots PRIVATE ${QUENLOR_WARNINGS})
target_link_libraries(quenlor-screenshots PRIVATE quenlor_screenshots)
set_target_properties(quenlor-screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
