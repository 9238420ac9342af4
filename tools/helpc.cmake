# The help compiler, and CONFIG.HLP made with it from help/CONFIG.TXT.
add_library(quenlor_helpcompiler STATIC ${CMAKE_CURRENT_LIST_DIR}/helpcompiler.cpp)
target_include_directories(quenlor_helpcompiler PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(quenlor_helpcompiler PRIVATE ${QUENLOR_WARNINGS})
target_link_libraries(quenlor_helpcompiler PUBLIC quenlor_help)

add_executable(quenlor-helpc ${CMAKE_CURRENT_LIST_DIR}/helpc.cpp ${CMAKE_CURRENT_LIST_DIR}/helpoutput.cpp)
target_compile_options(quenlor-helpc PRIVATE ${QUENLOR_WARNINGS})
target_link_libraries(quenlor-helpc PRIVATE quenlor_helpcompiler)
target_compile_definitions(quenlor-helpc PRIVATE QUENLOR_VERSION="${PROJECT_VERSION}")
set_target_properties(quenlor-helpc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

set(QUENLOR_HELP_SOURCE ${PROJECT_SOURCE_DIR}/help/CONFIG.TXT)
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/CONFIG.HLP
    COMMAND quenlor-helpc ${QUENLOR_HELP_SOURCE} ${PROJECT_BINARY_DIR}/CONFIG.HLP
    DEPENDS quenlor-helpc ${QUENLOR_HELP_SOURCE}
    COMMENT "Compiling the help texts into CONFIG.HLP"
    VERBATIM)
add_custom_target(quenlor_help_file ALL DEPENDS ${PROJECT_BINARY_DIR}/CONFIG.HLP)
