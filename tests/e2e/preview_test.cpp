// Preview mode: the sample picture inside a host pane made by the test.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/assets.h"
#include "platform/surface.h"

namespace tolvi::e2e {
namespace {

// How long a preview may take to end once its host is destroyed; expect_ends_within measures
// against it, and the outer size test waits no longer than this.
constexpr double kEndSeconds = 1.0;
// Starting takes a few seconds on a loaded machine, two previews at once more.
constexpr double kStartSeconds = 20.0;

// The embedded sample, decoded as the program decodes it.
Surface decoded_sample() {
  const auto bytes = asset("sample.jpg");
  // The loader is closed before its pixbuf is read, because closing tells it that no more data
  // comes and lets it finish decoding. Errors are not asked for; without a pixbuf the result is a
  // default Surface.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  Surface sample;
  if (pixbuf != nullptr) {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    sample = Surface(w, h);
    for (int y = 0; y < h; ++y) {
      // Rows may be padded, so each one starts at a multiple of the rowstride and not where the
      // last one stopped. Stepping by the channel count passes over an alpha byte if there is one.
      const guchar* in = pixels + y * gdk_pixbuf_get_rowstride(pixbuf);
      for (int x = 0; x < w; ++x, in += channels) sample.set(x, y, rgb(in[0], in[1], in[2]));
    }
  }
  // The pixbuf belongs to the loader, which gave out no reference of its own, so the loader is
  // released after the pixels are copied.
  g_object_unref(loader);
  return sample;
}

// Maps the whole sample onto the whole target, whatever the two aspect ratios are: a 152 x 112
// host is expected to show all of it, squeezed or widened as needed.
Surface stretched_sample(int width, int height) {
  const Surface sample = decoded_sample();
  Surface expected(width, height);
  stretch_copy(expected, 0, 0, width, height, sample, 0, 0, sample.width(), sample.height());
  return expected;
}

// The windows directly inside `window`. Xlib allocates the list and the caller frees it; with no
// children it is null and the count 0, which makes an empty vector. A failed query gives an empty
// vector too, so a window that is gone looks like one without children.
std::vector<Window> children(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* list = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &list, &count)) return {};
  std::vector<Window> result(list, list + count);
  if (list != nullptr) XFree(list);
  return result;
}

// The one child of `host` once it is mapped; 0 when there is none in kStartSeconds.
Window mapped_child(XServer& x, Window host) {
  Window child = 0;
  x.wait_until(
      [&] {
        // `child` is set anew at each look, so one that has been unmapped or destroyed since the
        // last look does not linger, and after a timeout the value is 0. Two children count as
        // none. IsViewable also needs every ancestor to be mapped.
        const auto list = children(x.display(), host);
        XWindowAttributes a{};
        child = list.size() == 1 && XGetWindowAttributes(x.display(), list[0], &a) &&
                        a.map_state == IsViewable
                    ? list[0]
                    : 0;
        return child != 0;
      },
      kStartSeconds);
  return child;
}

// The WM_NAME of a window, or an empty string when it has none. Xlib allocates the text, so it is
// copied before it is freed.
std::string wm_name(Display* display, Window window) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || name == nullptr) return {};
  std::string result = name;
  XFree(name);
  return result;
}

// A position relative to the parent's origin, and a size without the border, as XGetGeometry
// reports them.
struct Placement {
  int x, y, width, height;
};

Placement placement_in_parent(Display* display, Window window) {
  // Everything starts at 0, so a failed request gives a 0 x 0 placement, which the size checks of
  // the tests reject.
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth);
  return {x, y, static_cast<int>(w), static_cast<int>(h)};
}

// The number of host pixels that differ from the expected picture.
int differing_pixels(XServer& x, int left, int top, const Surface& expected) {
  const Capture shot = x.capture(left, top, expected.width(), expected.height());
  // A capture that failed counts as wholly different, so that it cannot pass for a match.
  if (shot.pixels.empty()) return expected.width() * expected.height();
  // The capture is read by screen coordinates and the expected picture by its own, hence the
  // offset. The mask leaves the 24 colour bits and drops the top byte.
  int differing = 0;
  for (int py = 0; py < expected.height(); ++py)
    for (int px = 0; px < expected.width(); ++px)
      differing += shot.at(left + px, top + py) != (expected.at(px, py) & 0xFFFFFFu);
  return differing;
}

// Six digits with leading zeros, so that blue reads 0000FF.
std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// What a failed look found: the pixels that differ (the first one, and the most
// common wrong colour), the host's children, and the preview's own state.
std::string what_was_there(XServer& x, Window host, int left, int top, const Surface& expected,
                           Program& preview) {
  std::ostringstream out;
  const Capture shot = x.capture(left, top, expected.width(), expected.height());
  // How often each wrong colour was seen; the counts add up to the number of differing pixels.
  std::map<uint32_t, int> wrong;
  std::string first;
  for (int py = 0; py < expected.height() && !shot.pixels.empty(); ++py)
    for (int px = 0; px < expected.width(); ++px) {
      const uint32_t got = shot.at(left + px, top + py);
      const uint32_t want = expected.at(px, py) & 0xFFFFFFu;
      if (got == want) continue;
      ++wrong[got];
      if (first.empty())
        first = "(" + std::to_string(px) + "," + std::to_string(py) + ") " + hex(got) + " for " +
                hex(want);
    }
  int differing = 0;
  // With no wrong pixel this is end(), so it is read only when `differing` is above 0. The
  // comparison is strict, so of counts 5, 9 and 9 the second is kept: the lower of the two colour
  // values.
  auto common = wrong.begin();
  for (auto it = wrong.begin(); it != wrong.end(); ++it) {
    differing += it->second;
    if (it->second > common->second) common = it;
  }
  out << differing << " pixels differ";
  if (differing > 0)
    out << ", first " << first << ", most often " << hex(common->first) << " (" << common->second
        << ")";
  for (const Window child : children(x.display(), host)) {
    // Zeroed first, so a child that goes away between the query and this look is printed as
    // unmapped with size and position 0.
    XWindowAttributes a{};
    const bool alive = XGetWindowAttributes(x.display(), child, &a);
    out << "; child " << child << (alive && a.map_state == IsViewable ? " mapped " : " unmapped ")
        << a.width << "x" << a.height << "+" << a.x << "+" << a.y;
  }
  const bool running = preview.running();
  out << "; preview " << (running ? "running" : "ended");
  // The process has ended already, so a wait of 0 seconds is enough to get its status; -1 is
  // printed when there is none.
  if (!running) out << " with " << preview.wait_for_exit(0).value_or(-1);
  out << ", stderr \"" << preview.stderr_text() << "\"";
  return out.str();
}

struct Host {
  int left, top, width, height;
};

// Expects `preview` to end with status 0 within `seconds`; one that is late is
// given longer, to say how late.
void expect_ends_within(Program& preview, double seconds) {
  // Longer than the limit that is checked, to tell late from stuck: with a limit of 1 s, an end
  // after 3 s has status 0 and fails only the time check, while a preview still running after 10 s
  // has no status and fails both.
  constexpr double kPatienceSeconds = 10.0;
  const auto start = std::chrono::steady_clock::now();
  const std::optional<int> status = preview.wait_for_exit(kPatienceSeconds);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 0) << "after " << took << " s, stderr \"" << preview.stderr_text() << "\"";
  EXPECT_LE(took, seconds);
}

// A preview runs in each of two hosts side by side, each filling its own host
// with the sample stretched to that host's size; destroying one host ends its
// preview alone.
TEST(Preview, FillsEachHostWithTheStretchedSampleAndEndsWithIt) {
  XServer x(640, 480);
  // The hosts lie apart, the first ending at x = 172 and the second starting at 250, so neither
  // covers pixels that are compared for the other.
  const Host hosts[] = {{20, 30, 152, 112}, {250, 100, 331, 247}};
  Program previews[2];
  Window host_ids[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Host& h = hosts[i];
    host_ids[i] = x.create_window("pane", h.width, h.height, h.left, h.top);
    // Written before the start, with a key and control bytes that must survive: the last check of
    // the test reads the file back and expects it unchanged.
    previews[i].write_ini({{"Img_Dir", "/nowhere"}, {"bogus", "\x01\x02"}});
    previews[i].start({"/p", std::to_string(host_ids[i])}, x.display_name());
  }
  // A loop of its own, so that both previews have been started before either is checked.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Host& h = hosts[i];
    const Surface expected = stretched_sample(h.width, h.height);
    const Window child = mapped_child(x, host_ids[i]);
    ASSERT_NE(child, 0u) << what_was_there(x, host_ids[i], h.left, h.top, expected, previews[i]);
    EXPECT_EQ(wm_name(x.display(), child), "Preview Window");
    const Placement p = placement_in_parent(x.display(), child);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.width, h.width);
    EXPECT_EQ(p.height, h.height);
    // Polled, because a mapped child need not have drawn its picture yet.
    EXPECT_TRUE(x.wait_until([&] { return differing_pixels(x, h.left, h.top, expected) == 0; },
                             kStartSeconds))
        << what_was_there(x, host_ids[i], h.left, h.top, expected, previews[i]);
  }

  x.destroy_window(host_ids[0]);
  expect_ends_within(previews[0], kEndSeconds);
  EXPECT_EQ(previews[0].stderr_text(), "");
  // The second host still exists, so its preview must have outlived the first one.
  EXPECT_TRUE(previews[1].running());
  x.destroy_window(host_ids[1]);
  expect_ends_within(previews[1], kEndSeconds);
  EXPECT_EQ(previews[1].stderr_text(), "");
  EXPECT_EQ(previews[0].read_ini(), "[Section]\nImg_Dir=/nowhere\nbogus=\x01\x02\n");
}

// The size taken is the host's outer size: with a border, the preview reaches
// past the client area by the border widths and is clipped there.
TEST(Preview, TakesTheHostsOuterSize) {
  XServer x(320, 240);
  Display* display = x.display();
  const Window host =
      XCreateSimpleWindow(display, x.root(), 40, 30, 100, 60, 5, BlackPixel(display, 0), 0);
  XMapWindow(display, host);
  // The program has its own connection to the server, so the host must exist there before its id
  // is handed over.
  XSync(display, False);
  Program preview;
  preview.start({"/p", std::to_string(host)}, x.display_name());
  const Window child = mapped_child(x, host);
  ASSERT_NE(child, 0u);
  const Placement p = placement_in_parent(display, child);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // The border of 5 counts on both sides: 100 + 2 * 5 = 110 wide and 60 + 2 * 5 = 70 high. The
  // child still sits at 0,0, which is the corner inside the border.
  EXPECT_EQ(p.width, 110);
  EXPECT_EQ(p.height, 70);
  x.destroy_window(host);
  EXPECT_EQ(preview.wait_for_exit(kEndSeconds), 0);
  EXPECT_EQ(preview.stderr_text(), "");
}

void set_window_list(Display* display, Window on, const char* property, Window listed) {
  // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so a 32-bit
  // variable would not do here.
  const unsigned long value = listed;
  XChangeProperty(display, on, XInternAtom(display, property, False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(display, False);
}

// Nothing would ever end a preview without a host, or one inside the root or a virtual
// root (which covers the screen), so it ends at once.
TEST(Preview, EndsAtOnceWithoutAHostOrWithARootForHost) {
  XServer x(320, 240);
  const Window dead = x.create_window("gone", 50, 50);
  x.destroy_window(dead);
  const Window swm_root = x.create_window("swm virtual root", 320, 240);
  // The two ways of marking a virtual root: a property on the window itself, and a list on the
  // real root.
  set_window_list(x.display(), swm_root, "__SWM_VROOT", swm_root);
  const Window net_root = x.create_window("listed virtual root", 320, 240);
  set_window_list(x.display(), x.root(), "_NET_VIRTUAL_ROOTS", net_root);
  const std::vector<std::vector<std::string>> cases = {{"/p", "0"},
                                                       {"/p"},
                                                       {"/p", std::to_string(dead)},
                                                       {"/p", std::to_string(x.root())},
                                                       {"/p", std::to_string(swm_root)},
                                                       {"/p", std::to_string(net_root)}};
  // Watching begins after the test has made its own windows and before the first preview starts.
  x.watch_root();
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    Program preview;
    preview.start(args, x.display_name());
    EXPECT_EQ(preview.wait_for_exit(2.0), 0);
    EXPECT_EQ(preview.stderr_text(), "");
  }
  EXPECT_EQ(x.mapped_windows(), 0);
  EXPECT_TRUE(children(x.display(), swm_root).empty());
  EXPECT_TRUE(children(x.display(), net_root).empty());
}

// A window with the saver's caption stands in for a running saver. The preview has to end and
// leave the host empty; its exit status is left open.
TEST(Preview, RefusedBesideARunningSaver) {
  XServer x(320, 240);
  x.create_window("Tolvi_AA", 100, 100, 200, 0);
  const Window host = x.create_window("pane", 152, 112);
  Program preview;
  preview.start({"/p", std::to_string(host)}, x.display_name());
  EXPECT_TRUE(preview.wait_for_exit(2.0).has_value());
  EXPECT_TRUE(children(x.display(), host).empty());
}

}  // namespace
}  // namespace tolvi::e2e
