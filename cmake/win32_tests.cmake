# The Win32 back end's own tests, run under Wine like the unit tests.
file(GLOB TOLVI_WIN32_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*_test.cpp)
# A decoder that misbehaves on request, for the decoder-process tests.
add_executable(fake-decoder WIN32 ${CMAKE_SOURCE_DIR}/tests/win32/fake_decoder.cpp)
target_link_libraries(fake-decoder PRIVATE tolvi_win32)
target_link_options(fake-decoder PRIVATE -municode)

if(TOLVI_WIN32_TEST_SOURCES)
  add_executable(tolvi_win32_tests ${TOLVI_WIN32_TEST_SOURCES})
  target_link_libraries(tolvi_win32_tests PRIVATE tolvi_win32 GTest::gtest GTest::gtest_main)
  target_link_libraries(tolvi_win32_tests PRIVATE version)
  target_compile_definitions(tolvi_win32_tests PRIVATE TOLVI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                       TOLVI_SCR_PATH="$<TARGET_FILE:tolvi>"
                             TOLVI_FAKE_DECODER_PATH="$<TARGET_FILE:fake-decoder>")
  add_dependencies(tolvi_win32_tests tolvi fake-decoder)  # its resources and decoder are tested
  tolvi_emulated_test(tolvi_win32_tests)
endif()

# The preview host of the end-to-end tests: a window whose handle is handed to /p.
add_executable(preview-host ${CMAKE_SOURCE_DIR}/tests/win32/preview_host.cpp)
target_compile_definitions(preview-host PRIVATE UNICODE _UNICODE)
target_link_libraries(preview-host PRIVATE user32 gdi32 shell32)
