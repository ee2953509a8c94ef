// How the platform spells paths: the separator, and whether ':' ends a drive name.
//
// An empty folder text needs no case of its own under either convention: the
// path helpers turn it into the separator alone, which names the root folder
// (on Windows, the root of the current drive).
#pragma once

namespace tolvi {

// Each back end's file system supplies its own (FileSystem::path_convention).
struct PathConvention {
  char separator;
  bool drive_colon;  // "C:" names a drive, so ':' also ends a folder part
};

}  // namespace tolvi
