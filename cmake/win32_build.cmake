# The Win32 back end and tolvi.scr, included by the top-level CMakeLists.txt when
# TOLVI_BACKEND is win32.
set(TOLVI_VERSION 1.0.0)
set(TOLVI_WIN32_LIBRARIES advapi32 gdi32 user32 winmm ole32 oleaut32 uuid dwmapi shell32 shlwapi comdlg32
                          comctl32)

# Everything in src/backends/win32 but the entry joins the back end, so new
# files of the back end need no edit here.
file(GLOB TOLVI_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/backends/win32/*.cpp)
list(FILTER TOLVI_WIN32_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
add_library(tolvi_win32 STATIC ${TOLVI_WIN32_SOURCES})
target_link_libraries(tolvi_win32 PUBLIC tolvi_core ${TOLVI_WIN32_LIBRARIES})
target_compile_definitions(tolvi_win32 PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                              _WIN32_WINNT=0x0601)
add_library(tolvi_backend ALIAS tolvi_win32)

# Icon and version resource. The icon is the embedded 32 x 32 picture itself
# (an icon image may be PNG data); the resource script reads it from assets/.
set(TOLVI_ICON_PNG ${CMAKE_SOURCE_DIR}/assets/dialog_icon.png)
file(SIZE ${TOLVI_ICON_PNG} TOLVI_ICON_BYTES)
string(REPLACE "." "," TOLVI_VERSION_COMMAS "${TOLVI_VERSION}.0")
set(TOLVI_MANIFEST ${CMAKE_SOURCE_DIR}/src/backends/win32/tolvi.manifest)
configure_file(${CMAKE_SOURCE_DIR}/src/backends/win32/tolvi.rc.in
               ${CMAKE_BINARY_DIR}/generated/tolvi.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/tolvi.rc PROPERTIES
                            OBJECT_DEPENDS "${TOLVI_ICON_PNG};${TOLVI_MANIFEST}")

add_executable(tolvi WIN32 ${CMAKE_SOURCE_DIR}/src/backends/win32/main.cpp
                           ${CMAKE_BINARY_DIR}/generated/tolvi.rc)
target_link_libraries(tolvi PRIVATE tolvi_win32)
set_target_properties(tolvi PROPERTIES SUFFIX ".scr")
target_link_options(tolvi PRIVATE -municode)
# The 32-bit program may use the whole 4 GB address space that 64-bit Windows gives it.
if(NOT TOLVI_WIN64)
  target_link_options(tolvi PRIVATE -Wl,--large-address-aware)
endif()

# Measurement builds only: the saver prints its frame counts to stderr when it ends.
option(TOLVI_FRAME_STATS "Saver prints frame counts at exit (measurement builds)" OFF)
if(TOLVI_FRAME_STATS)
  target_compile_definitions(tolvi_win32 PRIVATE TOLVI_FRAME_STATS=1)
endif()
