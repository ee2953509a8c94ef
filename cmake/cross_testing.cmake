# Testing a cross-built program: GoogleTest built from the sources Debian ships
# (there is no package for the target), and every test program run under the
# toolchain's emulator (Wine) in one prefix of the build's own, prepared and its
# server kept running by a fixture before the tests, stopped after them.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Like the tests' own code (tests/CMakeLists.txt), line tables only.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  target_compile_options(gtest PRIVATE -g1)
  target_compile_options(gtest_main PRIVATE -g1)
endif()

set(TOLVI_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
if(TOLVI_WIN64)
  set(TOLVI_WINE_ARCH win64)
else()
  set(TOLVI_WINE_ARCH win32)
endif()
set(TOLVI_WINE_ENV WINEARCH=${TOLVI_WINE_ARCH} WINEPREFIX=${TOLVI_WINE_PREFIX} WINEDEBUG=-all
                   LANG=ja_JP.UTF-8 "WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME wine_prefix_start
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix start ${TOLVI_WINE_PREFIX}
                 ${TOLVI_WINE_ARCH})
add_test(NAME wine_prefix_stop
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix stop ${TOLVI_WINE_PREFIX}
                 ${TOLVI_WINE_ARCH})
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine)

# A test program run whole under the emulator: one Wine start, not one per case.
function(tolvi_emulated_test target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES ENVIRONMENT "${TOLVI_WINE_ENV}" FIXTURES_REQUIRED wine)
endfunction()
