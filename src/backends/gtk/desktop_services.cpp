/*
 * Fills one Services value from the shared POSIX and iconv providers and the object's own
 * pictures_, which is declared before services_ and so already exists here.
 */
#include "backends/gtk/desktop_services.h"

#include "backends/posix/atomic_file.h"
#include "backends/posix/iconv_text_encoding.h"
#include "backends/posix/posix_file_system.h"
#include "backends/posix/settings_path.h"

namespace tolvi::gtk {

DesktopServices::DesktopServices()
    : services_{posix_file_system(),
                posix_settings_storage(),
                posix_settings_location(),
                iconv_text_encoding(),
                pictures_,
                system_clock()} {}

}  // namespace tolvi::gtk
