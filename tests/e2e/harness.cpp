/*
 * Runs the program under test against a private Xvfb server and watches it from outside, through
 * an X connection of its own, synthetic input, and the files in the program's folder. An XServer
 * forks Xvfb, learns its display number through a pipe, connects, and then registers a runtime
 * folder under that display name. Program::start looks that folder up, so the server must exist
 * first and programs on one display share the folder. Forked children are tied to this process by
 * die_with_parent and reaped through end_process or ChildProcess. Waiting is mostly polling
 * against a deadline, because the program gives no signal when it is ready.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tolvi::e2e {

namespace fs = std::filesystem;

namespace {

// Spent up to twice per server: once waiting for the display number and once more connecting, so a
// failing constructor can take about 40 seconds.
constexpr double kServerStartSeconds = 20.0;
constexpr auto kPollStep = std::chrono::milliseconds(5);

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point deadline_after(double seconds) {
  // The cast is needed because a duration in floating point does not convert implicitly to the
  // clock's whole ticks; 1.5 seconds becomes 1500 ms worth of ticks. The steady clock keeps a
  // change of the system time from stretching or cutting a wait.
  return SteadyClock::now() +
         std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// Reads the display number Xvfb writes on `fd` once it accepts connections.
std::string read_display_number(int fd, double seconds) {
  std::string text;
  const auto deadline = deadline_after(seconds);
  // Polls in slices of 50 ms so the deadline is looked at again even when nothing arrives. "42"
  // and a newline give "42"; digits without the newline are not accepted.
  while (SteadyClock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c = 0;
    // End of file means the server went away before it reported a number, so the wait stops here
    // instead of running to the deadline.
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return text;
    text += c;
  }
  return {};
}

// Ends `pid` (SIGTERM, then SIGKILL after `grace` seconds) and reaps it.
void end_process(pid_t pid, double grace) {
  // A failed fork leaves -1 here, and kill() would take -1 as every process it may signal and 0 as
  // the whole process group.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = deadline_after(grace);
  while (SteadyClock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(kPollStep);
  }
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait can block without a deadline; it also keeps
  // a zombie from staying behind.
  waitpid(pid, nullptr, 0);
}

// Folds a wait status into one number as shells do: an exit code stays as it is, and death by
// SIGTERM (15) becomes 143.
int status_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string property_text(Display* d, Window w, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in units of 32 bits, so at most 4096 * 4 = 16384 bytes are read and a
  // longer text is cut there. A property of another type or format gives an empty text.
  if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actual, &format, &count, &after,
                         &data) != Success)
    return {};
  std::string text;
  if (data && actual == type && format == 8) text.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return text;
}

}  // namespace

namespace {

// The runtime folder of each X server this process runs, by display name. Never
// destroyed: a server a test environment keeps to the end is ended after every
// static object is gone.
struct RuntimeDirs {
  std::mutex lock;
  std::map<std::string, std::string> by_display;
};
RuntimeDirs& runtime_dirs() {
  static auto* dirs = new RuntimeDirs;
  return *dirs;
}

void register_runtime_dir(const std::string& display, const std::string& folder) {
  RuntimeDirs& dirs = runtime_dirs();
  const std::lock_guard<std::mutex> hold(dirs.lock);
  // An empty folder takes the entry out; the server's destructor calls it that way.
  if (folder.empty())
    dirs.by_display.erase(display);
  else
    dirs.by_display[display] = folder;
}

// The runtime folder of the server on `display`; empty when no server of ours runs there.
std::string runtime_dir_for(const std::string& display) {
  RuntimeDirs& dirs = runtime_dirs();
  const std::lock_guard<std::mutex> hold(dirs.lock);
  const auto found = dirs.by_display.find(display);
  return found == dirs.by_display.end() ? std::string() : found->second;
}

}  // namespace

// Call it in the child between fork and exec. The parent's pid has to be read before the fork: if
// the parent died before prctl took effect, no signal would ever come, and the changed getppid()
// is what reveals it. Linux ties the signal to the thread that forked, so that thread must outlive
// the child. _exit skips the exit handlers inherited from the test process.
void die_with_parent(pid_t parent, int signal) {
  prctl(PR_SET_PDEATHSIG, signal);
  if (getppid() != parent) _exit(127);
}

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives pixels as 0xRRGGBB, row by row, the same form XServer::capture returns, so the two can be
// compared directly. An alpha channel is dropped.
std::optional<Capture> read_png(const std::string& path) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (pixbuf == nullptr) return std::nullopt;
  Capture capture;
  capture.width = gdk_pixbuf_get_width(pixbuf);
  capture.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* bytes = gdk_pixbuf_read_pixels(pixbuf);
  capture.pixels.reserve(static_cast<std::size_t>(capture.width) * capture.height);
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      // Rows may be padded, so each starts at a multiple of the stride and not of width *
      // channels: 10 RGB pixels take 30 bytes, but the next row may begin at 32.
      const guchar* p = bytes + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
      capture.pixels.push_back(static_cast<uint32_t>(p[0]) << 16 |
                               static_cast<uint32_t>(p[1]) << 8 | p[2]);
    }
  }
  // The bytes read above belong to the pixbuf, so it is released only after the loop.
  g_object_unref(pixbuf);
  return capture;
}

// ---------------------------------------------------------------- TempDir

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tolvi-e2e-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, which is why the path is taken from it only
  // afterwards. The folder is open to its owner alone until share() is called.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The calls below report through this code instead of throwing, since an exception leaving a
  // destructor would end the test process.
  std::error_code error;
  // Folders made read-only by a test must be writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // The rights are added while the iterator stands on the folder; it opens the folder only on
    // the next increment.
    if (it->is_directory(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

// Lets other users read the folder: 0755 for it, its subfolders and its executable files, 0644 for
// the other files. Only direct entries are changed, so call it after they are written; the
// contents of subfolders keep their rights.
void TempDir::share() const {
  std::error_code error;
  const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
  const auto enterable = readable | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(path_, enterable, error);
  for (const auto& entry : fs::directory_iterator(path_, error)) {
    const bool runnable =
        entry.is_directory(error) ||
        (fs::status(entry.path(), error).permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(entry.path(), runnable ? enterable : readable, error);
  }
}

std::string TempDir::file(const std::string& name) const {
  return path_ + "/" + name;
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::string full = file(name);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << bytes;
  return full;
}

// ---------------------------------------------------------------- XServer

XServer::XServer(int width, int height, int depth) : width_(width), height_(height) {
  // Xvfb chooses a free display number itself and reports it through this pipe, so servers started
  // in parallel do not compete for one.
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  // The child inherits the write end under the same number across exec, so the number can be
  // handed over as an argument.
  const std::string fd_text = std::to_string(fds[1]);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    die_with_parent(parent, SIGTERM);
    close(fds[0]);
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    // With -noreset the server keeps its state when its last client disconnects, for instance
    // between two runs of the program.
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(),
           "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
    // Reached only when Xvfb cannot be executed; the exit closes the pipe, and the parent sees end
    // of file at once.
    _exit(127);
  }
  // While this copy of the write end stayed open, the death of the server would not show as end of
  // file.
  close(fds[1]);
  const std::string number = read_display_number(fds[0], kServerStartSeconds);
  close(fds[0]);
  if (pid_ < 0 || number.empty()) {
    // Throwing from a constructor skips the destructor, so the child has to be ended here. After a
    // failed fork this does nothing.
    end_process(pid_, 1.0);
    throw std::runtime_error("Xvfb did not start");
  }
  name_ = ":" + number;
  open_display();
  // Registered last: had open_display thrown, no destructor would run to take the entry out again.
  register_runtime_dir(name_, runtime_.path());
}

namespace {

XErrorHandler previous_error_handler = nullptr;

// The program's windows come and go while the harness walks the tree: a window
// gone between two requests is not an error of the test. XGetWindowAttributes
// asks for the geometry second, which fails with BadDrawable when the window
// went in between.
int ignore_vanished_windows(Display* display, XErrorEvent* error) {
  // The request that failed reports it through its own result, and the callers skip that window.
  // Other errors go on to the earlier handler; Xlib's default one ends the process.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return previous_error_handler ? previous_error_handler(display, error) : 0;
}

}  // namespace

void XServer::open_display() {
  // The handler is global to the process, so it is installed only once. A second installation
  // would return this same handler as the previous one, and it would then call itself without end.
  if (!previous_error_handler) previous_error_handler = XSetErrorHandler(ignore_vanished_windows);
  const auto deadline = deadline_after(kServerStartSeconds);
  while (!display_ && SteadyClock::now() < deadline) {
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) std::this_thread::sleep_for(kPollStep);
  }
  if (!display_) {
    end_process(pid_, 1.0);
    throw std::runtime_error("cannot connect to Xvfb " + name_);
  }
}

XServer::~XServer() {
  // Disconnect before the server ends: Xlib treats a lost connection as fatal and exits the whole
  // process.
  if (display_) XCloseDisplay(display_);
  end_process(pid_, 5.0);
  register_runtime_dir(name_, {});
}

Window XServer::root() const {
  return DefaultRootWindow(display_);
}

Window XServer::create_window(const std::string& caption, int width, int height, int x, int y,
                              bool net_wm_name) {
  const int screen = DefaultScreen(display_);
  const Window w = XCreateSimpleWindow(display_, root(), x, y, width, height, 0,
                                       BlackPixel(display_, screen), WhitePixel(display_, screen));
  Xutf8SetWMProperties(display_, w, caption.c_str(), caption.c_str(), nullptr, 0, nullptr, nullptr,
                       nullptr);
  // Without this property only the older WM_NAME is set, and caption() has to use its second way
  // of reading.
  if (net_wm_name)
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()),
                    static_cast<int>(caption.size()));
  // Selected before the window is mapped; otherwise MapNotify could be missed and the loop below
  // would block for good.
  XSelectInput(display_, w, StructureNotifyMask);
  XMapWindow(display_, w);
  XEvent event;
  do {
    // Takes only events reported to this window, so those reported to the root stay queued for
    // drain_events.
    XWindowEvent(display_, w, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  XSync(display_, False);
  return w;
}

void XServer::destroy_window(Window window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

// Asks the way a window manager does when its close box is pressed. The window is not destroyed
// here; its program decides what to do with the message.
void XServer::close_window(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

void XServer::resize_window(Window window, int width, int height) {
  // After XSync the server has handled the request, but the program that owns the window may not
  // have reacted yet; wait for that with wait_until.
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display_, False);
}

std::string XServer::caption(Window window) {
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  std::string text =
      property_text(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), utf8);
  if (!text.empty()) return text;
  XTextProperty property{};
  if (!XGetWMName(display_, window, &property)) return {};
  char** list = nullptr;
  int count = 0;
  // A positive result counts characters that could not be converted, so >= Success accepts a
  // partly converted text and refuses only the negative error codes.
  if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >= Success && count > 0 &&
      list)
    text = list[0];
  if (list) XFreeStringList(list);
  if (property.value) XFree(property.value);
  return text;
}

// Looks at the root's children and their children, because a window manager may wrap a window in a
// frame; deeper windows are not found. The server lists siblings from bottom to top, so the first
// match need not be the topmost.
std::vector<Window> XServer::find_windows(const std::string& wanted) {
  std::vector<Window> found;
  Window root_return = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, root(), &root_return, &parent, &children, &count)) return found;
  std::vector<Window> candidates(children, children + count);
  if (children) XFree(children);
  // Walks a copy, since the loop appends to candidates: that would invalidate its iterators, and
  // the added windows would be searched in turn.
  for (Window top : std::vector<Window>(candidates)) {
    Window* inner = nullptr;
    unsigned inner_count = 0;
    if (XQueryTree(display_, top, &root_return, &parent, &inner, &inner_count))
      candidates.insert(candidates.end(), inner, inner + inner_count);
    if (inner) XFree(inner);
  }
  for (Window w : candidates) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, w, &attributes)) continue;
    if (attributes.map_state == IsViewable && caption(w) == wanted) found.push_back(w);
  }
  return found;
}

XServer::Geometry XServer::geometry(Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  Window child = 0;
  Geometry g;
  // The position in the attributes is relative to the parent, which may be a frame; translating
  // the window's own (0, 0) gives the place on the screen.
  XTranslateCoordinates(display_, window, root(), 0, 0, &g.x, &g.y, &child);
  g.width = attributes.width;
  g.height = attributes.height;
  return g;
}

void XServer::watch_root() {
  XSelectInput(display_, root(), SubstructureNotifyMask);
  XSync(display_, False);
  // Events left from an earlier watch are counted first and then wiped by the zeros below, so both
  // counts start from this call.
  drain_events();
  created_ = 0;
  mapped_ = 0;
}

void XServer::drain_events() {
  // Brings in every event the server has produced so far, so the counts are current without
  // blocking. Other kinds of event are thrown away.
  XSync(display_, False);
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root()) ++created_;
    // A window from create_window also gets a MapNotify of its own; only the copy reported to the
    // root counts, or one mapping could count twice.
    if (event.type == MapNotify && event.xmap.event == root()) ++mapped_;
  }
}

int XServer::created_windows() {
  drain_events();
  return created_;
}

int XServer::mapped_windows() {
  drain_events();
  return mapped_;
}

void XServer::set_monitors(const std::vector<Monitor>& monitors) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    // Sizes in millimetres are required; one per pixel will do.
    const std::string geometry = std::to_string(m.width) + "/" + std::to_string(m.width) + "x" +
                                 std::to_string(m.height) + "/" + std::to_string(m.height) + "+" +
                                 std::to_string(m.x) + "+" + std::to_string(m.y);
    // The star makes the first monitor the primary one. A second one of 800 x 600 at (800, 0) is
    // named "m1" with the geometry "800/800x600/600+800+0".
    const std::string name = (i == 0 ? "*m" : "m") + std::to_string(i);
    // The first takes the server's one output, so that output's own monitor
    // (the whole screen) goes and the list holds these monitors alone.
    const std::string outputs = i == 0 ? "screen" : "none";
    // The quotes keep the shell from expanding the star as a file pattern.
    const std::string command = "xrandr -display " + name_ + " --setmonitor '" + name + "' " +
                                geometry + " " + outputs + " >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("xrandr failed: " + command);
  }
  XSync(display_, False);
}

Capture XServer::capture(int x, int y, int width, int height) {
  Capture c{x, y, width, height, {}};
  // Reads the root with the windows shown on it, as the screen looks. The rectangle must lie
  // inside the screen: otherwise the server answers BadMatch, which ignore_vanished_windows passes
  // on.
  XImage* image = XGetImage(display_, root(), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return c;
  c.pixels.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      c.pixels[static_cast<size_t>(row) * width + col] =
          static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu;
  XDestroyImage(image);
  return c;
}

uint32_t XServer::pixel(int x, int y) {
  // Costs one round trip to the server per pixel, so use capture() for an area. at() throws if the
  // capture came back empty.
  return capture(x, y, 1, 1).pixels.at(0);
}

unsigned long XServer::make_pixmap(int width, int height,
                                   const std::function<uint32_t(int, int)>& pattern) {
  const int screen = DefaultScreen(display_);
  const int depth = DefaultDepth(display_, screen);
  // Four bytes per pixel, matching the 32-bit row padding given below. It comes from malloc
  // because XDestroyImage frees it together with the image.
  auto* data = static_cast<char*>(std::malloc(static_cast<size_t>(width) * height * 4));
  XImage* image = XCreateImage(display_, DefaultVisual(display_, screen), depth, ZPixmap, 0, data,
                               width, height, 32, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) XPutPixel(image, x, y, pattern(x, y));
  const Pixmap pixmap = XCreatePixmap(display_, root(), width, height, depth);
  const GC gc = XCreateGC(display_, pixmap, 0, nullptr);
  XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, width, height);
  XFreeGC(display_, gc);
  XDestroyImage(image);
  XSync(display_, False);
  // The caller owns the pixmap and frees it, as set_root_pattern does.
  return pixmap;
}

void XServer::set_root_pattern(const std::function<uint32_t(int, int)>& pattern) {
  const Pixmap pixmap = make_pixmap(width_, height_, pattern);
  XSetWindowBackgroundPixmap(display_, root(), pixmap);
  // Setting a background repaints nothing by itself; clearing the window brings it to the screen.
  XClearWindow(display_, root());
  // The server keeps the pixmap for as long as the background uses it; only the handle goes.
  XFreePixmap(display_, pixmap);
  XSync(display_, False);
}

void XServer::set_id_property(Window window, const std::string& name, const std::string& type,
                              unsigned long id) {
  // Xlib expects data of format 32 as an array of long, even where long has 64 bits, so the
  // address of an unsigned long is right and a uint32_t would not be.
  XChangeProperty(display_, window, XInternAtom(display_, name.c_str(), False),
                  XInternAtom(display_, type.c_str(), False), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&id), 1);
  XSync(display_, False);
}

void XServer::key(const std::string& keysym_name) {
  const KeySym sym = XStringToKeysym(keysym_name.c_str());
  // Only the bare key is pressed, without Shift: "A" and "a" lead to the same key and both type
  // the small letter.
  const KeyCode code = XKeysymToKeycode(display_, sym);
  if (code == 0) throw std::runtime_error("no key for " + keysym_name);
  XTestFakeKeyEvent(display_, code, True, 0);
  XTestFakeKeyEvent(display_, code, False, 0);
  XSync(display_, False);
}

void XServer::button(int number, bool press) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(number), press ? True : False, 0);
  XSync(display_, False);
}

void XServer::click(int number) {
  button(number, true);
  button(number, false);
}

void XServer::move_pointer(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, 0);
  XSync(display_, False);
}

// The cursor counts as hidden when each of its pixels has alpha 0; if no image can be had, it
// counts as visible.
bool XServer::cursor_hidden() {
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  if (!image) return false;
  bool hidden = true;
  const size_t count = static_cast<size_t>(image->width) * image->height;
  for (size_t i = 0; i < count; ++i)
    if ((image->pixels[i] >> 24) & 0xFFu) hidden = false;
  XFree(image);
  return hidden;
}

std::pair<int, int> XServer::cursor_hot_spot() {
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  // This pair stands for a cursor that is not 32 x 32, or none at all; the tests expect it over a
  // control with the ordinary arrow.
  std::pair<int, int> spot{-1, -1};
  if (image && image->width == 32 && image->height == 32) spot = {image->xhot, image->yhot};
  if (image) XFree(image);
  return spot;
}

bool XServer::wait_until(const std::function<bool()>& done, double seconds) {
  const auto deadline = deadline_after(seconds);
  for (;;) {
    XSync(display_, False);
    // Checked before the deadline, so the condition is tried at least once even with 0 seconds. A
    // slow condition can overrun the limit, as it is not interrupted.
    if (done()) return true;
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

// ---------------------------------------------------------------- Program

Program::Program(const std::string& source) {
  // The program runs from a copy in a folder of its own, where the settings file is also written,
  // so each Program has separate settings.
  binary_ = dir_.file("tolvi");
  fs::copy_file(source, binary_, fs::copy_options::overwrite_existing);
  fs::permissions(binary_, fs::perms::owner_all, fs::perm_options::add);
}

Program::~Program() {
  // Runs before the members are destroyed, so the program has ended by the time its folder is
  // removed.
  kill();
}

void Program::write_ini(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text = "[Section]\n";
  for (const auto& [key, value] : pairs) text += key + "=" + value + "\n";
  write_ini_bytes(text);
}

void Program::write_ini_bytes(const std::string& bytes) {
  dir_.write("Tolvi.ini", bytes);
}

std::string Program::read_ini() const {
  return read_file(ini_path());
}

std::string Program::ini_value(const std::string& key) const {
  const std::string text = read_ini();
  // The leading newline matches the key only at the start of a line, not as the tail of a longer
  // key. The first line therefore never matches; write_ini puts the section heading there.
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "(missing)";
  // Skips the newline, the key and the "=". In "[Section]\nab= 7\n" the key "ab" is found at 9,
  // the value starts at 9 + 2 + 2 = 13, and " 7" becomes "7". On a last line without a newline the
  // rest of the text is taken.
  const std::size_t from = at + key.size() + 2;
  std::string value = text.substr(from, text.find('\n', from) - from);
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  return value;
}

void Program::start(const std::vector<std::string>& args, const std::string& display) {
  // One Program runs one process at a time; a second start ends the first but keeps the folder and
  // its settings file.
  kill();
  std::vector<char*> argv;
  argv.push_back(binary_.data());
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string err_path = dir_.file("stderr.txt");
  const std::string config = dir_.file("config");
  std::string runtime = runtime_dir_for(display);
  // Without a registered server the program gets a runtime folder of its own, private to the user
  // as the XDG rules demand.
  if (runtime.empty()) {
    runtime = dir_.file("run");
    mkdir(runtime.c_str(), 0700);
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) {
    process_.adopt(pid);
    return;
  }
  // SIGKILL, so the program cannot outlive the test process even if it handles SIGTERM.
  die_with_parent(parent, SIGKILL);
  if (display.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", display.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XSCREENSAVER_WINDOW");  // a hosted start only where a test asks for one
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Applied last, so a test can override the variables set above; when a name was given twice, the
  // later value wins.
  for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
  // Emptied on each start, so stderr_text() holds the output of the latest run only.
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  dup2(null_fd, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  execv(binary_.c_str(), argv.data());
  _exit(127);
}

void Program::set_environment(const std::string& name, const std::string& value) {
  environment_.emplace_back(name, value);
}

void Program::signal(int signal) {
  process_.signal(signal);
}

bool Program::running() {
  return process_.running();
}

std::optional<int> Program::wait_for_exit(double seconds) {
  return process_.wait_for_exit(seconds);
}

void Program::kill() {
  process_.end();
}

// ---------------------------------------------------------------- ChildProcess

void ChildProcess::adopt(pid_t pid) {
  // The earlier process is ended before its pid is overwritten, and the old status is cleared so
  // it cannot pass for the new one's.
  end();
  status_.reset();
  pid_ = pid;
}

void ChildProcess::signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

// Not a pure question: the call that finds the process ended also reaps it and stores its status,
// which wait_for_exit then returns.
bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  status_ = status_code(status);
  // The kernel may give a reaped pid to another process, so it is forgotten at once and signal()
  // and end() no longer act on it.
  pid_ = -1;
  return false;
}

std::optional<int> ChildProcess::wait_for_exit(double seconds) {
  const auto deadline = deadline_after(seconds);
  while (running()) {
    if (SteadyClock::now() >= deadline) {
      // A timeout also ends the process, so an empty result means it is gone, not that it still
      // runs.
      end();
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return status_;
}

// Stores no status: after it, wait_for_exit gives an empty result unless the process had already
// been seen to exit by itself.
void ChildProcess::end() {
  if (pid_ <= 0) return;
  end_process(pid_, grace_);
  pid_ = -1;
}

std::string Program::stderr_text() const {
  return read_file(dir_.file("stderr.txt"));
}

// Finds direct children only, not their descendants. A child that has ended still counts until its
// parent reaps it.
std::vector<pid_t> child_processes(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and this read; it is passed over.
    if (!std::getline(stat, line)) continue;
    // pid (command) state ppid ...: the command may hold blanks and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    // For "42 (a) b) S 7" the text after the last parenthesis is " S 7", so the state is S and the
    // parent 7.
    if (fields >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

}  // namespace tolvi::e2e
