# The Windows build, included by the top-level CMakeLists.txt when TOLVI_BACKEND
# is win32: tolvi.scr on the Win32 back end, the core's unit tests and the
# back end's tests, all run under Wine by ctest (the toolchain's emulator).
set(TOLVI_VERSION 1.0.0)
set(TOLVI_WIN32_LIBRARIES gdi32 user32 winmm ole32 oleaut32 uuid dwmapi windowscodecs shell32 shlwapi
                          comdlg32 comctl32)

# Everything in src/backends/win32 but the entry joins the back end, so new
# files of the back end need no edit here.
file(GLOB TOLVI_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/backends/win32/*.cpp)
list(FILTER TOLVI_WIN32_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
add_library(tolvi_win32 STATIC ${TOLVI_WIN32_SOURCES})
target_link_libraries(tolvi_win32 PUBLIC tolvi_core ${TOLVI_WIN32_LIBRARIES})
target_compile_definitions(tolvi_win32 PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                              _WIN32_WINNT=0x0601)

# Icon and version resource. The icon is the embedded 32 x 32 picture itself
# (an icon image may be PNG data); the resource script reads it from assets/.
set(TOLVI_ICON_PNG ${CMAKE_SOURCE_DIR}/assets/dialog_icon.png)
file(SIZE ${TOLVI_ICON_PNG} TOLVI_ICON_BYTES)
string(REPLACE "." "," TOLVI_VERSION_COMMAS "${TOLVI_VERSION}.0")
configure_file(${CMAKE_SOURCE_DIR}/src/backends/win32/tolvi.rc.in
               ${CMAKE_BINARY_DIR}/generated/tolvi.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/tolvi.rc PROPERTIES
                            OBJECT_DEPENDS ${TOLVI_ICON_PNG})

add_executable(tolvi WIN32 ${CMAKE_SOURCE_DIR}/src/backends/win32/main.cpp
                           ${CMAKE_BINARY_DIR}/generated/tolvi.rc)
target_link_libraries(tolvi PRIVATE tolvi_win32)
set_target_properties(tolvi PROPERTIES SUFFIX ".scr")
target_link_options(tolvi PRIVATE -municode)

# GoogleTest built from the sources Debian ships (there is no mingw package).
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Every test program runs under Wine in one prefix, prepared (and its server
# kept running) by a fixture before the tests and stopped after them.
set(TOLVI_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(TOLVI_WINE_ENV WINEPREFIX=${TOLVI_WINE_PREFIX} WINEDEBUG=-all LANG=ja_JP.UTF-8
                   "WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME wine_prefix_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix start ${TOLVI_WINE_PREFIX})
add_test(NAME wine_prefix_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix stop ${TOLVI_WINE_PREFIX})
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine)

# A test program run whole under Wine (one Wine start, not one per test case).
function(tolvi_wine_test target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "${TOLVI_WINE_ENV}" FIXTURES_REQUIRED wine)
endfunction()

# Unit tests: the core alone, through scripted hosts.
file(GLOB TOLVI_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
list(FILTER TOLVI_UNIT_SOURCES EXCLUDE REGEX ".*/posix_[^/]*\\.cpp$")
add_executable(tolvi_unit_tests ${TOLVI_UNIT_SOURCES})
target_link_libraries(tolvi_unit_tests PRIVATE tolvi_core gtest gtest_main gmock)
tolvi_wine_test(tolvi_unit_tests)

# Back-end tests: the Win32 services on real files and windows.
file(GLOB TOLVI_WIN32_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*_test.cpp)
if(TOLVI_WIN32_TEST_SOURCES)
  add_executable(tolvi_win32_tests ${TOLVI_WIN32_TEST_SOURCES})
  target_link_libraries(tolvi_win32_tests PRIVATE tolvi_win32 gtest gtest_main)
  tolvi_wine_test(tolvi_win32_tests)
endif()

# The preview host of the end-to-end tests: a window whose handle is handed to /p.
add_executable(preview-host ${CMAKE_SOURCE_DIR}/tests/win32/preview_host.cpp)
target_compile_definitions(preview-host PRIVATE UNICODE _UNICODE)
target_link_libraries(preview-host PRIVATE user32 gdi32)

# Until the core takes text conversion and file access from the back end.
target_include_directories(tolvi_core PRIVATE ${CMAKE_SOURCE_DIR}/src/backends/win32/interim)
target_link_libraries(tolvi_core PUBLIC tolvi_win32)
