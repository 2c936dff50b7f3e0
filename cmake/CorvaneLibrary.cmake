# corvane_add_library(<name> SOURCES ... DEPENDS ...)
# One static library per source folder; the folder itself is the include root's anchor, so code
# includes headers as "common/app/AppBase.h".
function(corvane_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} corvane_juce)
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
