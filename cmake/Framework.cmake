# The framework comes from Debian's juce-modules-source. We compile a patched copy of its
# modules once into one library, corvane_juce, which the program and every test link.
#
# Debian's JUCEConfig.cmake registers its modules from the package tree itself, so a patched
# copy cannot sit beside it: we copy the whole tree into the build folder, patch it there,
# write a copy of the config with the modules path swapped and load that copy only.

set(CORVANE_JUCE_PACKAGE_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5"
    CACHE PATH "Debian's JUCE CMake package folder")
set(CORVANE_JUCE_MODULES_SOURCE "/usr/share/juce/modules" CACHE PATH "Debian's JUCE modules")
set(CORVANE_FRAMEWORK_PATCH "${CMAKE_SOURCE_DIR}/framework/juce-7.0.5.patch")

if(NOT EXISTS "${CORVANE_JUCE_PACKAGE_DIR}/JUCEConfig.cmake")
    message(FATAL_ERROR "JUCE 7.0.5 not found: install the Debian package juce-modules-source")
endif()

set(_fw_root "${CMAKE_BINARY_DIR}/framework")
set(_fw_modules "${_fw_root}/modules")
set(_fw_config_dir "${_fw_root}/cmake")

file(SHA256 "${CORVANE_FRAMEWORK_PATCH}" _patch_hash)
file(SHA256 "${CORVANE_JUCE_PACKAGE_DIR}/JUCEConfig.cmake" _config_hash)
file(SHA256 "${CORVANE_JUCE_MODULES_SOURCE}/juce_core/juce_core.h" _core_hash)
set(_stamp_text "${_patch_hash} ${_config_hash} ${_core_hash}")
set(_stamp_file "${_fw_root}/patched.stamp")

set(_old_stamp "")
if(EXISTS "${_stamp_file}")
    file(READ "${_stamp_file}" _old_stamp)
endif()

if(NOT _old_stamp STREQUAL _stamp_text)
    message(STATUS "Copying and patching the framework modules")
    file(REMOVE_RECURSE "${_fw_root}")
    file(MAKE_DIRECTORY "${_fw_root}")
    file(COPY "${CORVANE_JUCE_MODULES_SOURCE}/" DESTINATION "${_fw_modules}")
    find_program(CORVANE_PATCH_EXECUTABLE patch REQUIRED)
    execute_process(COMMAND "${CORVANE_PATCH_EXECUTABLE}" -p1 --forward --batch -i "${CORVANE_FRAMEWORK_PATCH}"
                    WORKING_DIRECTORY "${_fw_modules}"
                    RESULT_VARIABLE _patch_result OUTPUT_VARIABLE _patch_out ERROR_VARIABLE _patch_out)
    if(NOT _patch_result EQUAL 0)
        message(FATAL_ERROR "The framework patch does not apply:\n${_patch_out}")
    endif()

    file(READ "${CORVANE_JUCE_PACKAGE_DIR}/JUCEConfig.cmake" _config)
    string(REPLACE "/usr/share/juce/modules" "${_fw_modules}" _config "${_config}")
    string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}/" "${CORVANE_JUCE_PACKAGE_DIR}/" _config "${_config}")
    file(WRITE "${_fw_config_dir}/JUCEConfig.cmake" "${_config}")
    configure_file("${CORVANE_JUCE_PACKAGE_DIR}/JUCEConfigVersion.cmake"
                   "${_fw_config_dir}/JUCEConfigVersion.cmake" COPYONLY)
    file(WRITE "${_stamp_file}" "${_stamp_text}")
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CORVANE_FRAMEWORK_PATCH}" "${CORVANE_JUCE_PACKAGE_DIR}/JUCEConfig.cmake")

find_package(JUCE 7.0.5 CONFIG REQUIRED PATHS "${_fw_config_dir}" NO_DEFAULT_PATH)

# The sanitizers' tables of the framework's globals and checks are some 60 MB of data that no linker can leave
# out of a program: the sanitized build keeps the framework in one shared library instead of in each of its
# eighty test programs.
if(CORVANE_SANITIZE)
    add_library(corvane_juce SHARED)
else()
    add_library(corvane_juce STATIC)
endif()
target_link_libraries(corvane_juce
    PRIVATE
        juce::juce_analytics
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_core
        juce::juce_cryptography
        juce::juce_data_structures
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
        # Debian's modules use the system libpng and libjpeg
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# The framework's recommended flags give a debug build a full "-g" after our own options; the sanitized build
# (always a debug build) keeps its line tables instead, or every test program carries the whole debug information.
if(CORVANE_SANITIZE)
    target_link_libraries(corvane_juce PUBLIC juce::juce_recommended_warning_flags)
else()
    target_link_libraries(corvane_juce PUBLIC juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
endif()

target_compile_definitions(corvane_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CURL=1
        # libcurl is opened by file name at run time, so the program runs (without network) where it is missing
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
        JUCE_WEB_BROWSER=1
        # An exception that escapes a message handler reaches the application object instead of ending the run
        JUCE_CATCH_UNHANDLED_EXCEPTIONS=1
        # Tests pump the message loop for a while (runDispatchLoopUntil)
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_USE_CAMERA=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:corvane_juce,COMPILE_DEFINITIONS>)

# SYSTEM: the framework's headers are not ours to warn about.
target_include_directories(corvane_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:corvane_juce,INCLUDE_DIRECTORIES>)

# The framework's own sources are not ours to lint; keep their warnings out of the build log.
target_compile_options(corvane_juce PRIVATE -w)
set_target_properties(corvane_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The web view's GTK and WebKit libraries are opened at run time by the framework; it needs
# only their headers here. Linking them would load WebKit into every start of the program.
get_target_property(_browser_includes juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(corvane_juce SYSTEM PRIVATE ${_browser_includes})
