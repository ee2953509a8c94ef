// The file system and clock of Windows, with the real attribute words.
//
// - Listing by FindFirstFileW/FindNextFileW, the system's own wildcard rules
//   (case-insensitive; "*.jpg" also finds ".jpeg" files through their short names).
// - A folder that exists but holds no match lists as empty, not as a failure.
// - Attribute words from GetFileAttributesW as they are, except that the word
//   FILE_ATTRIBUTE_NORMAL (a file with no other attribute) reads as 0, and a
//   cloud-files placeholder (OneDrive and the like) reads without its reparse bit:
//   that reparse point only says how the file is stored (startup/storage_bits.h
//   decides which stored files take part).
// - Paths are UTF-8 in the core and UTF-16 at the system; no narrow API.
#pragma once

#include "platform/clock.h"
#include "platform/file_system.h"

namespace tolvi::win32 {

FileSystem& win32_file_system();
Clock& win32_clock();

// Whether a reparse tag is one of the cloud-files placeholder tags.
bool is_cloud_files_tag(unsigned long tag);

// The system's message for a Win32 error code, without the trailing line break.
std::string system_error_text(unsigned long code);

}  // namespace tolvi::win32
