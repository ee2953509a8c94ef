#include "backends/gtk/gtk_start.h"

#include <gtk/gtk.h>

namespace tolvi::gtk {

namespace {

constexpr const char* kProgramName = "tolvi";

}  // namespace

// Every window here draws in 2-D: GDK is told not to use OpenGL, so it neither
// loads the GL libraries nor probes the server for GL visuals when it opens the
// display (GDK reads the setting while it starts; programs we start later do not
// inherit it).
bool start_gtk(const char* allowed_backends) {
  g_set_prgname(kProgramName);
  if (allowed_backends != nullptr) gdk_set_allowed_backends(allowed_backends);
  const bool had_setting = g_getenv("GDK_GL") != nullptr;
  if (!had_setting) g_setenv("GDK_GL", "disable", TRUE);
  const bool started = gtk_init_check(nullptr, nullptr);
  if (!had_setting) g_unsetenv("GDK_GL");
  return started;
}

}  // namespace tolvi::gtk
