// The services a back end hands the entry procedure, which passes them on to the
// mode it starts. Core code takes what it needs from here, never from a global.
#pragma once

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/picture_loader.h"
#include "platform/settings_location.h"
#include "platform/settings_storage.h"

namespace tolvi {

struct Services {
  FileSystem& files;                    // listing, attribute words, path convention
  SettingsStorage& settings_storage;    // reading and replacing the settings file
  SettingsLocation& settings_location;  // where the settings file is
  TextEncoding& text_encoding;          // code page 932 <-> UTF-8
  PictureLoader& pictures;              // BMP, GIF, JPEG, WMF into a surface
  Clock& clock;                         // the time of day the random generator is seeded from
};

}  // namespace tolvi
