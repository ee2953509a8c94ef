// The screen and keys of a GNOME Shell session, over its D-Bus session bus
// (DBUS_SESSION_BUS_ADDRESS), run as the session's user:
//
//   tolvi-gnome-remote screenshot PATH   writes the whole screen, at its pixels, to PATH (PNG)
//   tolvi-gnome-remote key CODE          presses and releases a Linux key code (KEY_A is 30)
//   tolvi-gnome-remote hold PATH         keeps a keyboard on the seat until it is killed,
//                                        as a desktop's is from the start; PATH is made
//                                        once it is there
//
// The shell takes screenshots only for the callers it trusts, the screenshot
// tool's bus name among them: this program takes that name first. Keys come
// from a remote-desktop session of Mutter's, which lasts as long as this
// program's connection. Exit status 0 when it was done, 1 when not, 2 for a
// wrong command line.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kTrustedName = "org.gnome.Screenshot";
constexpr guint32 kReplaceExisting = 2;  // RequestName's DBUS_NAME_FLAG_REPLACE_EXISTING
constexpr guint32 kPrimaryOwner = 1;     // RequestName's reply when the name is ours
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";

// The reply of a method call, or null (with the error on standard error).
GVariant* call(GDBusConnection* bus, const char* destination, const char* path,
               const char* interface, const char* method, GVariant* arguments) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, destination, path, interface, method, arguments, nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (reply == nullptr) {
    std::fprintf(stderr, "%s: %s\n", method, error->message);
    g_error_free(error);
  }
  return reply;
}

bool screenshot(GDBusConnection* bus, const char* path) {
  GVariant* named =
      call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
           "RequestName", g_variant_new("(su)", kTrustedName, kReplaceExisting));
  if (named == nullptr) return false;
  guint32 answer = 0;
  g_variant_get(named, "(u)", &answer);
  g_variant_unref(named);
  if (answer != kPrimaryOwner) return false;
  GVariant* reply =
      call(bus, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
           "org.gnome.Shell.Screenshot", "Screenshot", g_variant_new("(bbs)", FALSE, FALSE, path));
  if (reply == nullptr) return false;
  gboolean done = FALSE;
  g_variant_get(reply, "(bs)", &done, nullptr);
  g_variant_unref(reply);
  return done;
}

// Calls a method of the remote-desktop session; false when it failed.
bool session_call(GDBusConnection* bus, const char* session, const char* method,
                  GVariant* arguments) {
  GVariant* reply = call(bus, kRemoteDesktop, session, kRemoteSession, method, arguments);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// A started remote-desktop session (its virtual devices on the seat), or
// nothing; its object path is freed with g_free.
gchar* start_session(GDBusConnection* bus) {
  GVariant* created = call(bus, kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop,
                           "CreateSession", nullptr);
  if (created == nullptr) return nullptr;
  gchar* session = nullptr;
  g_variant_get(created, "(o)", &session);
  g_variant_unref(created);
  if (session_call(bus, session, "Start", nullptr)) return session;
  g_free(session);
  return nullptr;
}

bool key(GDBusConnection* bus, guint32 code) {
  gchar* session = start_session(bus);
  if (session == nullptr) return false;
  const bool done =
      session_call(bus, session, "NotifyKeyboardKeycode", g_variant_new("(ub)", code, TRUE)) &&
      session_call(bus, session, "NotifyKeyboardKeycode", g_variant_new("(ub)", code, FALSE));
  session_call(bus, session, "Stop", nullptr);
  g_free(session);
  return done;
}

// The session's keyboard is made on its first key: a modifier pressed and
// released makes it without typing anything.
bool hold(GDBusConnection* bus, const char* ready_path) {
  constexpr guint32 kLeftShift = 42;  // KEY_LEFTSHIFT
  gchar* session = start_session(bus);
  if (session == nullptr) return false;
  const bool made =
      session_call(bus, session, "NotifyKeyboardKeycode",
                   g_variant_new("(ub)", kLeftShift, TRUE)) &&
      session_call(bus, session, "NotifyKeyboardKeycode", g_variant_new("(ub)", kLeftShift, FALSE));
  if (!made || !g_file_set_contents(ready_path, "", 0, nullptr)) return false;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tolvi-gnome-remote screenshot PATH | key CODE | hold PATH\n", stderr);
    return 2;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  const std::string command = argv[1];
  bool done = false;
  if (command == "screenshot") {
    done = screenshot(bus, argv[2]);
  } else if (command == "key") {
    done = key(bus, static_cast<guint32>(std::strtoul(argv[2], nullptr, 10)));
  } else if (command == "hold") {
    done = hold(bus, argv[2]);
  } else {
    return 2;
  }
  g_object_unref(bus);
  return done ? 0 : 1;
}
