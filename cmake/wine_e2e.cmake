# End-to-end tests of the Windows program under Wine, driven from the Linux
# build: tolvi.scr comes from the Windows build tree (scripts/build makes it
# first), the tests run it in a Wine prefix of their own, one at a time, since
# every Wine program of a prefix shares one desktop (a dialog open in one test
# would stop the next from starting).
set(TOLVI_WIN32_BUILD_DIR ${CMAKE_SOURCE_DIR}/build-win32 CACHE PATH
    "Windows build tree whose tolvi.scr the Wine end-to-end tests run")
file(GLOB TOLVI_WINE_E2E_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine_e2e/*.cpp)
if(TOLVI_WINE_E2E_SOURCES)
  set(TOLVI_E2E_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  add_executable(tolvi_wine_e2e_tests ${TOLVI_WINE_E2E_SOURCES}
                 ${CMAKE_SOURCE_DIR}/tests/e2e/harness.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/picture_files.cpp)
  target_include_directories(tolvi_wine_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e)
  target_link_libraries(tolvi_wine_e2e_tests PRIVATE tolvi_core PkgConfig::XLIBS PkgConfig::PIXBUF
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(tolvi_wine_e2e_tests PRIVATE
    TOLVI_WIN32_BINARY="${TOLVI_WIN32_BUILD_DIR}/tolvi.scr"
    TOLVI_WINE_PREFIX="${TOLVI_E2E_WINE_PREFIX}" TOLVI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME wine_e2e_prefix_start
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix start ${TOLVI_E2E_WINE_PREFIX})
  add_test(NAME wine_e2e_prefix_stop
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix stop ${TOLVI_E2E_WINE_PREFIX})
  set_tests_properties(wine_e2e_prefix_start PROPERTIES FIXTURES_SETUP wine_e2e)
  set_tests_properties(wine_e2e_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_e2e)
  gtest_discover_tests(tolvi_wine_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES
                       LABELS "e2e;wine" FIXTURES_REQUIRED wine_e2e RESOURCE_LOCK wine_desktop)
endif()
