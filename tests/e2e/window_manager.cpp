/*
 * Runs openbox as a child process on the X server a test supplies, and builds a dock window for it
 * to arrange around. The constructor forks, then waits in two stages: for the root window's check
 * property, then for a probe window to be reparented, so a test's own windows come after the
 * manager can frame them. The destructor ends the child. Frames are found by walking up the window
 * tree, over the same X connection.
 */
#include "window_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tolvi::e2e {

namespace {

constexpr double kStartSeconds = 20.0;

// Asks for one window id on the root; a missing property still gives Success, so the count
// decides.
bool has_manager(Display* d) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data) == Success &&
                     data != nullptr && count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

Window parent_of(Display* d, Window w) {
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return None;
  if (children != nullptr) XFree(children);
  return parent;
}

// The manager sets its check property before it has finished starting, and a
// window mapped meanwhile can go unmanaged: it is ready once a probe window,
// mapped again while need be, has been taken into a frame.
bool manages_new_windows(XServer& x, double seconds) {
  Display* d = x.display();
  const Window probe = XCreateSimpleWindow(d, x.root(), 0, 0, 10, 10, 0, 0, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool managed = false;
  while (!managed && std::chrono::steady_clock::now() < deadline) {
    // Mapping a window that is already mapped does nothing, so repeating it each half second only
    // matters when the earlier request was lost.
    XMapWindow(d, probe);
    managed = x.wait_until([&] { return parent_of(d, probe) != x.root(); }, 0.5);
  }
  XDestroyWindow(d, probe);
  XSync(d, False);
  return managed;
}

void set_atoms(Display* d, Window w, const char* property, const char* value) {
  const Atom atom = XInternAtom(d, value, False);
  // Format 32 data is passed to Xlib as an array of long, which an Atom matches in size even on
  // 64-bit.
  XChangeProperty(d, w, XInternAtom(d, property, False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atom), 1);
}

}  // namespace

WindowManager::WindowManager(XServer& x) : x_(x) {
  const std::string home = home_.path();
  const std::string display = x.display_name();
  // Taken before the fork, since getpid in the child would give the child's own id.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    die_with_parent(parent, SIGTERM);
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    setenv("HOME", home.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    // Reached when openbox cannot be run; _exit skips the exit handlers and stdio buffers copied
    // from the test.
    _exit(127);
  }
  if (!x.wait_until([&] { return has_manager(x.display()); }, kStartSeconds) ||
      !manages_new_windows(x, kStartSeconds))
    throw std::runtime_error("openbox did not start");
}

WindowManager::~WindowManager() {
  // A failed fork leaves -1, and kill with -1 would signal every process it may.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Reaps the child, and keeps home_ in existence until openbox has ended.
  waitpid(pid_, nullptr, 0);
}

// Climbs until the parent is the root: for a client inside A inside B, it returns B. An unframed
// client, or a failed first query, gives the client itself.
WindowId WindowManager::frame_of(WindowId client) {
  Display* d = x_.display();
  Window window = client;
  for (;;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, window, &root, &parent, &children, &count)) return client;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

WindowId create_top_panel(XServer& x, int width, int height, uint32_t colour) {
  Display* d = x.display();
  const Window w = XCreateSimpleWindow(d, x.root(), 0, 0, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, colour, colour);
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PSize;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(d, w, &hints);  // a manager places it where it asks
  set_atoms(d, w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
  set_atoms(d, w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
  // left, right, top, bottom, then the start and end of each strip.
  const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  // A panel 800 wide and 24 high reserves 24 at the top, from x 0 to 799 inclusive.
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
  // The older hint has no strip ends, so it takes the first four values.
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 4);
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

}  // namespace tolvi::e2e
