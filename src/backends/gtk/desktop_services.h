// The services of a Linux desktop back end (platform/services.h): POSIX files,
// settings and clock, iconv's code page 932, and pictures decoded by gdk-pixbuf
// in a short-lived process of their own (isolated_loader.h).
#pragma once

#include "backends/gtk/isolated_loader.h"
#include "platform/services.h"

namespace tolvi::gtk {

class DesktopServices {
 public:
  DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  const Services& services() const { return services_; }

 private:
  IsolatedLoader pictures_;
  Services services_;
};

}  // namespace tolvi::gtk
