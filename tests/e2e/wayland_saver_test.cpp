// The saver as a native client of a headless sway session (two outputs and a
// bar), started through the session as a desktop's idle daemon starts it: what
// covers which output, the keys, the pointer, windows and outputs that come
// during the show, a scaled output, and the waved desktop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "harness.h"
#include "kwin_session.h"
#include "picture_files.h"
#include "saver_run.h"
#include "startup/settings_keys.h"
#include "sway_session.h"

namespace tolvi::e2e {
namespace {

constexpr int kOutputW = 640, kOutputH = 480;
constexpr int kPictureW = 200, kPictureH = 100;
// Where the picture lies at its own size (size mode 2) on a 640 x 480 output.
constexpr Rect kShown{220, 190, kPictureW, kPictureH};
constexpr double kShowSeconds = 10.0;
// swaybar draws a while after sway is up, later on a loaded machine.
constexpr double kBarSeconds = 20.0;
constexpr const char* kOutputs[] = {"HEADLESS-1", "HEADLESS-2"};
constexpr int kCursorSize = 24;          // the square below the hot spot that holds the cursor
constexpr unsigned kLeftButton = 0x110;  // BTN_LEFT
constexpr unsigned kKeyA = 30;           // KEY_A

using Clock = std::chrono::steady_clock;

// Pixels of `shot` outside `inside` that are not blue, and inside it that are
// neither blue nor the picture's.
struct Coverage {
  int wrong_outside = 0;
  int wrong_inside = 0;
  int picture = 0;
};

Coverage coverage(const Capture& shot, const Rect& inside) {
  Coverage c;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t p = shot.at(x, y);
      if (!inside.contains(x, y)) {
        c.wrong_outside += p != kBlue;
      } else if (p != kBlue) {
        const bool ours = is_position_colour(p);
        c.wrong_inside += !ours;
        c.picture += ours;
      }
    }
  }
  return c;
}

// "left,top widthxheight", for a failure's message.
std::string placed(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
         "x" + std::to_string(r.height);
}

// The smallest rectangle holding every pixel of `shot` that is not the blue
// background (give or take the compositor's filtering), leaving out the last
// column and row: at a fractional scale sway 1.7 rounds the output's size in
// surface units down (640 pixels at 1.5 are 426 units, 639 pixels), so no
// surface reaches them.
Rect not_background(const Capture& shot) {
  constexpr int kNear = 8;
  int left = shot.width, top = shot.height, right = 0, bottom = 0;
  for (int y = 0; y + 1 < shot.height; ++y) {
    for (int x = 0; x + 1 < shot.width; ++x) {
      const uint32_t p = shot.at(x, y);
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (r < kNear && g < kNear && b > 0xff - kNear) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (right <= left) return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}

bool all_blue(const std::optional<Capture>& shot) {
  if (!shot) return false;
  for (const uint32_t p : shot->pixels)
    if (p != kBlue) return false;
  return true;
}

// A session, the program's copy with its settings, and the show started in it.
class WaylandShow {
 public:
  explicit WaylandShow(bool with_picture = true)
      : sway({.outputs = {{kOutputW, kOutputH}, {kOutputW, kOutputH}}, .bar = true}) {
    // Without a picture the folder is empty: the desktop is shown.
    std::vector<std::pair<std::string, std::string>> ini = {{kKeyFolder, pictures.path()},
                                                            {kKeyColor, kBlueSetting}};
    if (with_picture) {
      pictures.write("p.bmp", bmp_bytes(kPictureW, kPictureH, position_colour));
      ini.push_back({kKeySize, "2"});
    }
    tolvi.write_ini(ini);
    tolvi.share();
    pictures.share();
  }
  ~WaylandShow() {
    for (const pid_t pid : processes_running(tolvi.binary())) ::kill(pid, SIGKILL);
  }

  void start() {
    ASSERT_TRUE(sway.ready()) << sway.log();
    // Through a script: sway would read the ';' as the end of its command.
    const std::string& out = sway.shared().path();
    const std::string script =
        sway.shared().write("start.sh", "#!/bin/sh\n" + tolvi.binary() + " /s 2>" + out +
                                            "/tolvi.err\necho $? >" + out + "/tolvi.status\n");
    chmod(script.c_str(), 0755);
    ASSERT_TRUE(sway.exec(script));
  }
  bool running() { return !processes_running(tolvi.binary()).empty(); }
  // Waits for the show's picture on one output and the background on the other;
  // the show's output.
  std::string wait_for_show() {
    std::string show;
    sway.wait_until(
        [&] {
          for (int i = 0; i < 2; ++i) {
            const auto shot = sway.capture(kOutputs[i]);
            if (!shot || coverage(*shot, kShown).picture == 0) continue;
            if (!all_blue(sway.capture(kOutputs[1 - i]))) continue;
            show = kOutputs[i];
            return true;
          }
          return false;
        },
        kShowSeconds);
    return show;
  }
  // The time the program's process was last seen, once it is gone.
  std::optional<Clock::time_point> wait_for_end(double seconds) {
    Clock::time_point seen = Clock::now();
    if (!sway.wait_until(
            [&] {
              if (!running()) return true;
              seen = Clock::now();
              return false;
            },
            seconds))
      return std::nullopt;
    return seen;
  }
  std::string exit_status() {
    std::string status;
    sway.wait_until(
        [&] {
          status = TempDirText(sway.shared().file("tolvi.status"));
          return !status.empty();
        },
        kQuickExitSeconds);
    return status;
  }
  // What the program wrote on standard error and the session's log, for a failure.
  std::string errors() {
    return "program: " + TempDirText(sway.shared().file("tolvi.err")) +
           "\nstatus: " + TempDirText(sway.shared().file("tolvi.status")) +
           "\nsway: " + sway.log().substr(0, 3000);
  }

  static std::string TempDirText(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
  }
  static std::string AllText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  SwaySession sway;
  TempDir pictures;
  Program tolvi;
};

// Milliseconds from the typing client's end (the key is out by then) to the
// program's end.
double key_to_end_ms(WaylandShow& show, pid_t typist) {
  int status = 0;
  const bool typed = SwaySession::wait_until(
      [&] { return waitpid(typist, &status, WNOHANG) == typist; }, kShowSeconds);
  EXPECT_TRUE(typed);
  const Clock::time_point typed_at = Clock::now();
  const auto ended = show.wait_for_end(kQuickExitSeconds);
  EXPECT_TRUE(ended.has_value()) << "the key did not end the show";
  if (!ended) return -1;
  return std::chrono::duration<double, std::milli>(*ended - typed_at).count();
}

TEST(WaylandSaver, CoversTheBarAndBothOutputsAndAnimatesOnOne) {
  WaylandShow show;
  show.start();
  const std::string on = show.wait_for_show();
  ASSERT_FALSE(on.empty()) << show.errors();
  // The bar along the top is covered too: nothing but blue outside the picture.
  std::optional<Capture> first;
  Coverage c;
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        first = show.sway.capture(on);
        if (!first) return false;
        c = coverage(*first, kShown);
        return c.wrong_outside == 0 && c.wrong_inside == 0 && c.picture > kPictureW * kPictureH / 2;
      },
      kShowSeconds))
      << c.wrong_outside << " " << c.wrong_inside << " " << c.picture;
  ASSERT_TRUE(first);
  // It moves.
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto later = show.sway.capture(on);
        return later && later->pixels != first->pixels;
      },
      kShowSeconds));
  EXPECT_EQ(show.sway.type("a", 200), 0);
  EXPECT_TRUE(show.wait_for_end(kQuickExitSeconds));
  EXPECT_EQ(show.exit_status(), "0");
}

TEST(WaylandSaver, AKeyEndsItWhenTheKeyboardExistedBeforeTheShow) {
  WaylandShow show;
  ASSERT_TRUE(show.sway.ready()) << show.sway.log();
  // The keyboard is made now and types what it reads once the show is up.
  int keys[2];
  ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
  const pid_t typist = show.sway.start({"wtype", "-"}, keys[0]);
  close(keys[0]);
  ASSERT_TRUE(SwaySession::wait_until([&] {
    const auto inputs = show.sway.swaymsg({"-t", "get_inputs"});
    return inputs && inputs->find("keyboard") != std::string::npos;
  }));
  show.start();
  ASSERT_FALSE(show.wait_for_show().empty()) << show.errors();
  EXPECT_EQ(write(keys[1], "a", 1), 1);
  close(keys[1]);
  const double ms = key_to_end_ms(show, typist);
  RecordProperty("key_to_end_ms", std::to_string(ms));
  EXPECT_EQ(show.exit_status(), "0");
}

TEST(WaylandSaver, AKeyEndsItWhenTheKeyboardAppearsAfterTheShowMapped) {
  WaylandShow show;
  show.start();
  ASSERT_FALSE(show.wait_for_show().empty()) << show.errors();
  const pid_t typist = show.sway.start(SwaySession::typing_command("a", 300));
  const double ms = key_to_end_ms(show, typist);
  RecordProperty("key_to_end_ms", std::to_string(ms));
  EXPECT_EQ(show.exit_status(), "0");
}

// Whether the cursor is drawn about `x`, `y` of `shot`, on a desktop of one colour
// (its left half; the bar lies above).
bool cursor_drawn(const std::optional<Capture>& shot, int x, int y) {
  if (!shot) return false;
  const uint32_t desktop = shot->at(shot->width / 2, shot->height - 1);
  for (int dy = 0; dy < kCursorSize; ++dy)
    for (int dx = 0; dx < kCursorSize; ++dx)
      if (shot->at(x + dx, y + dy) != desktop) return true;
  return false;
}

// With a pointer there before the show (hidden when the show maps under it) and
// one that appears after it mapped (hidden when it enters).
TEST(WaylandSaver, PointerMotionLeavesTheShowRunningWithTheCursorHiddenAndAButtonEndsIt) {
  constexpr int kX = 100, kY = 100;  // outside the picture
  for (const bool pointer_first : {true, false}) {
    SCOPED_TRACE(pointer_first ? "pointer before the show" : "pointer after it mapped");
    WaylandShow show;
    ASSERT_TRUE(show.sway.ready()) << show.sway.log();
    std::unique_ptr<VirtualPointer> pointer;
    const auto make_pointer = [&] {
      pointer = show.sway.make_pointer();
      ASSERT_TRUE(pointer->ok());
    };
    if (pointer_first) {
      make_pointer();
      // On the desktop the compositor draws the cursor where the pointer is.
      ASSERT_TRUE(SwaySession::wait_until([&] {
        pointer->move(kX, kY);
        return cursor_drawn(show.sway.capture(kOutputs[0]), kX, kY);
      })) << "no cursor drawn on the desktop";
    }
    show.start();
    const std::string on = show.wait_for_show();
    ASSERT_FALSE(on.empty()) << show.errors();
    if (!pointer_first) make_pointer();
    const int show_left = on == kOutputs[0] ? 0 : kOutputW;
    const std::string other = on == kOutputs[0] ? kOutputs[1] : kOutputs[0];
    // Over the covered output and over the show, motion draws no cursor and
    // leaves the show running.
    pointer->move(kOutputW - show_left + kX, kY);
    EXPECT_TRUE(SwaySession::wait_until([&] { return all_blue(show.sway.capture(other)); }))
        << "a cursor over the covered output";
    for (int step = 0; step < 4; ++step) pointer->move(show_left + kX + 10 * step, kY + 5 * step);
    std::optional<Capture> shot;
    Coverage c;
    EXPECT_TRUE(SwaySession::wait_until([&] {
      shot = show.sway.capture(on);
      if (!shot) return false;
      c = coverage(*shot, kShown);
      return c.wrong_outside == 0 && c.wrong_inside == 0;
    })) << "a cursor over the show: "
        << c.wrong_outside << " " << c.wrong_inside;
    // The show goes on animating after the motion.
    EXPECT_TRUE(SwaySession::wait_until([&] {
      const auto later = show.sway.capture(on);
      return later && shot && later->pixels != shot->pixels;
    }));
    ASSERT_TRUE(show.running()) << "motion ended the show";
    pointer->button(kLeftButton, true);
    pointer->button(kLeftButton, false);
    EXPECT_TRUE(show.wait_for_end(kQuickExitSeconds)) << "a button did not end the show";
    EXPECT_EQ(show.exit_status(), "0");
  }
}

TEST(WaylandSaver, ASecondStartWhileTheShowRunsEndsAtOnce) {
  WaylandShow show;
  show.start();
  ASSERT_FALSE(show.wait_for_show().empty()) << show.errors();
  const std::string status = show.sway.shared().file("second.status");
  const std::string script = show.sway.shared().write(
      "second.sh", "#!/bin/sh\n" + show.tolvi.binary() + " /s\necho $? >" + status + "\n");
  chmod(script.c_str(), 0755);
  ASSERT_TRUE(show.sway.exec(script));
  std::string second;
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        second = WaylandShow::TempDirText(status);
        return !second.empty();
      },
      kQuickExitSeconds));
  EXPECT_EQ(second, "0");
  // The show's own picture decoder, when one runs, is the same program: savers
  // are told by their switch.
  int savers = 0;
  for (const pid_t pid : processes_running(show.tolvi.binary()))
    savers +=
        read_file("/proc/" + std::to_string(pid) + "/cmdline").find(std::string("\0/s\0", 4)) !=
        std::string::npos;
  EXPECT_EQ(savers, 1);
}

TEST(WaylandSaver, AWindowOpenedDuringTheShowDoesNotTakeTheKeyboard) {
  WaylandShow show;
  show.start();
  ASSERT_FALSE(show.wait_for_show().empty()) << show.errors();
  ASSERT_TRUE(show.sway.exec("weston-simple-shm"));
  ASSERT_TRUE(SwaySession::wait_until([&] {
    const auto tree = show.sway.swaymsg({"-t", "get_tree"});
    return tree && tree->find("\"pid\"") != std::string::npos &&
           tree->find("\"app_id\"") != std::string::npos &&
           tree->find("\"type\": \"con\"") != std::string::npos;
  })) << "no window opened";
  EXPECT_TRUE(show.running());
  EXPECT_EQ(show.sway.type("a", 300), 0);
  EXPECT_TRUE(show.wait_for_end(kQuickExitSeconds)) << "the window took the key";
}

TEST(WaylandSaver, AnOutputAddedDuringTheShowIsCovered) {
  WaylandShow show;
  show.start();
  ASSERT_FALSE(show.wait_for_show().empty()) << show.errors();
  const auto added = show.sway.add_output({kOutputW, kOutputH});
  ASSERT_TRUE(added);
  EXPECT_TRUE(
      SwaySession::wait_until([&] { return all_blue(show.sway.capture(*added)); }, kShowSeconds));
  EXPECT_TRUE(show.running());
}

// (sway 1.7 keeps a disabled output's global and surfaces, and cannot unplug a
// headless one: the show's own output going is not tried here.)
TEST(WaylandSaver, AnotherOutputGoneLeavesTheShowGoingOn) {
  WaylandShow show;
  show.start();
  const std::string on = show.wait_for_show();
  ASSERT_FALSE(on.empty()) << show.errors();
  const std::string other = on == kOutputs[0] ? kOutputs[1] : kOutputs[0];
  ASSERT_TRUE(show.sway.swaymsg({"output", other, "disable"}));
  // The show goes on where it was.
  const auto before = show.sway.capture(on);
  ASSERT_TRUE(before);
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto later = show.sway.capture(on);
        return later && later->pixels != before->pixels;
      },
      kShowSeconds));
  EXPECT_TRUE(show.running());
  EXPECT_EQ(show.sway.type("a", 200), 0);
  EXPECT_TRUE(show.wait_for_end(kQuickExitSeconds));
}

TEST(WaylandSaver, AScaledOrResizedOutputGetsTheShowAtItsFullPixelSize) {
  WaylandShow show;
  show.start();
  const std::string on = show.wait_for_show();
  ASSERT_FALSE(on.empty()) << show.errors();
  // At scale 2 the output is 320 x 240 in surface units, still 640 x 480 pixels:
  // the picture keeps its 200 x 100 pixels, centred, not doubled.
  ASSERT_TRUE(show.sway.swaymsg({"output", on, "scale", "2"}));
  Coverage c;
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto shot = show.sway.capture(on);
        if (!shot || shot->width != kOutputW) return false;
        c = coverage(*shot, kShown);
        return c.wrong_outside == 0 && c.wrong_inside == 0 && c.picture > kPictureW * kPictureH / 2;
      },
      kShowSeconds))
      << c.wrong_outside << " " << c.wrong_inside << " " << c.picture;
  // At scale 1.5 the compositor tells scale 2 and would shrink a buffer of twice
  // the surface's 426 x 320 units by 3/4: the show is staged at the output's own
  // 640 x 480 pixels instead, so the picture keeps its size and place (its
  // pixels resampled by a hair, 426 units being 639 pixels).
  ASSERT_TRUE(show.sway.swaymsg({"output", on, "scale", "1.5"}));
  Rect drawn;
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto shot = show.sway.capture(on);
        if (!shot || shot->width != kOutputW) return false;
        drawn = not_background(*shot);
        return std::abs(drawn.left - kShown.left) <= 1 && std::abs(drawn.top - kShown.top) <= 1 &&
               std::abs(drawn.width - kShown.width) <= 1 &&
               std::abs(drawn.height - kShown.height) <= 1;
      },
      kShowSeconds))
      << drawn.left << "," << drawn.top << " " << drawn.width << "x" << drawn.height;
  // A new mode: the show is staged again for 800 x 600 (Screen_Resized).
  ASSERT_TRUE(show.sway.swaymsg({"output", on, "scale", "1", "resolution", "800x600"}));
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto shot = show.sway.capture(on);
        if (!shot || shot->width != 800) return false;
        c = coverage(*shot, {300, 250, kPictureW, kPictureH});
        return c.wrong_outside == 0 && c.wrong_inside == 0 && c.picture > kPictureW * kPictureH / 2;
      },
      kShowSeconds))
      << c.wrong_outside << " " << c.wrong_inside << " " << c.picture;
}

TEST(WaylandSaver, WithoutPicturesTheDesktopIsWaved) {
  WaylandShow show(false);
  ASSERT_TRUE(show.sway.ready()) << show.sway.log();
  std::vector<std::set<uint32_t>> desktop_colours;
  std::vector<Capture> desktops;
  for (const char* output : kOutputs) {
    // The desktop once the bar along its top has been drawn and stays.
    std::optional<Capture> desktop, before;
    ASSERT_TRUE(SwaySession::wait_until(
        [&] {
          before = desktop;
          desktop = show.sway.capture(output);
          return desktop && before && desktop->pixels == before->pixels &&
                 desktop->at(1, 1) != desktop->at(kOutputW / 2, kOutputH / 2);
        },
        kBarSeconds))
        << "no bar\n"
        << show.sway.log();
    desktops.push_back(*desktop);
    desktop_colours.emplace_back(desktop->pixels.begin(), desktop->pixels.end());
  }
  show.start();
  // The waved desktop on the show's output, blue where the waves uncover the
  // background; the other output all blue.
  std::optional<Capture> first;
  int on = -1;
  ASSERT_TRUE(SwaySession::wait_until(
      [&] {
        for (int i = 0; i < 2; ++i) {
          if (!all_blue(show.sway.capture(kOutputs[1 - i]))) continue;
          first = show.sway.capture(kOutputs[i]);
          if (!first || first->pixels == desktops[i].pixels || all_blue(first)) continue;
          on = i;
          return true;
        }
        return false;
      },
      kShowSeconds))
      << show.errors() << " running: " << show.running();
  int foreign = 0, from_desktop = 0;
  for (const uint32_t p : first->pixels) {
    if (p == kBlue) continue;
    (desktop_colours[on].contains(p) ? from_desktop : foreign) += 1;
  }
  EXPECT_EQ(foreign, 0);
  EXPECT_GT(from_desktop, kOutputW * kOutputH / 2);
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto later = show.sway.capture(kOutputs[on]);
        return later && later->pixels != first->pixels;
      },
      kShowSeconds));
}

// The program's show started through a session of a compositor other than
// sway (Weston, Mutter, GNOME Shell, cage, KWin) on a blue background, with the
// picture at its own size or an empty folder; its standard error in a file.
class FallbackShow {
 public:
  explicit FallbackShow(bool with_picture = false) {
    std::vector<std::pair<std::string, std::string>> ini = {{kKeyFolder, pictures_.path()},
                                                            {kKeyColor, kBlueSetting}};
    if (with_picture) {
      pictures_.write("p.bmp", bmp_bytes(kPictureW, kPictureH, position_colour));
      ini.push_back({kKeySize, "2"});
    }
    tolvi_.write_ini(ini);
    tolvi_.share();
    pictures_.share();
    out_.share();
  }
  ~FallbackShow() {
    if (pid_ <= 0 || waitpid(pid_, &status_, WNOHANG) != 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  FallbackShow(const FallbackShow&) = delete;
  FallbackShow& operator=(const FallbackShow&) = delete;

  // False when the session could not start it.
  bool start(DesktopSession& session) {
    pid_ = session.start({tolvi_.binary(), "/s"}, out_.file("tolvi.err"));
    return pid_ > 0;
  }
  // True once the show has ended, within `seconds`.
  bool ends_within(double seconds) {
    ended_ = ended_ || SwaySession::wait_until(
                           [&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, seconds);
    return ended_;
  }
  // How it ended, once it has: "0" for an ordinary end.
  std::string end() const {
    if (WIFEXITED(status_)) return std::to_string(WEXITSTATUS(status_));
    return "wait status " + std::to_string(status_);
  }
  std::string errors() const { return WaylandShow::AllText(out_.file("tolvi.err")); }
  // Whether it still runs, or how it ended, and what it said: for a failure's message.
  std::string state() {
    return (ends_within(0) ? "the show ended, status " + end() : std::string("the show runs")) +
           ", the program said \"" + errors() + "\"";
  }

 private:
  TempDir pictures_;
  Program tolvi_;
  TempDir out_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
};

// Compositors without the layer shell (Weston, GNOME's Mutter): a fullscreen
// window covers the output, the one line on standard error says so, and a key
// still ends the show.
template <typename Session>
void a_fullscreen_window_covers_the_screen_and_a_key_ends_it() {
  constexpr int kW = 800, kH = 600;
  XServer x(kW, kH);
  Session session(x.display_name(), kW, kH);
  ASSERT_TRUE(session.ready()) << session.log();
  FallbackShow show(true);
  ASSERT_TRUE(show.start(session));
  const Rect shown{(kW - kPictureW) / 2, (kH - kPictureH) / 2, kPictureW, kPictureH};
  Coverage c;
  EXPECT_TRUE(x.wait_until(
      [&] {
        // The pointer inside the show, where ours hides it: a nested Mutter that
        // has had no pointer in its window yet draws its own cursor at 0,0.
        x.move_pointer(kW / 2 + 1, kH / 2);
        c = coverage(x.capture(), shown);
        return c.wrong_outside == 0 && c.wrong_inside == 0 && c.picture > kPictureW * kPictureH / 2;
      },
      kShowSeconds))
      << c.wrong_outside << " " << c.wrong_inside << " " << c.picture << "; " << show.state()
      << "\n"
      << session.log();
  EXPECT_NE(show.errors().find("keeps its own screen saver"), std::string::npos);
  x.move_pointer(kW / 2, kH / 2);
  x.key("a");
  ASSERT_TRUE(show.ends_within(kQuickExitSeconds)) << show.errors();
  EXPECT_EQ(show.end(), "0");
}

TEST(WaylandSaver, OnWestonAFullscreenWindowCoversTheScreenAndAKeyEndsIt) {
  a_fullscreen_window_covers_the_screen_and_a_key_ends_it<WestonSession>();
}

TEST(WaylandSaver, OnMutterAFullscreenWindowCoversTheScreenAndAKeyEndsIt) {
  a_fullscreen_window_covers_the_screen_and_a_key_ends_it<MutterSession>();
}

// GNOME at a fractional scale: the monitor's 1200 x 900 pixels are fewer surface
// units (960 x 720 at 1.25, 800 x 600 at 1.5) and the compositor tells scale 2.
// The show is staged at the monitor's own pixels, so the picture at its own
// size is 200 x 100 of them, centred: in the nested window, which shows the
// monitor scaled down to its units, 200 / scale wide. (Drawn at scale 2 it
// would be 100 wide there; at scale 1, 200.) A key ends it.
TEST(WaylandSaver, OnMutterAtAFractionalScaleTheShowIsDrawnAtTheMonitorsOwnPixels) {
  constexpr int kModeW = 1200, kModeH = 900;
  for (const double scale : {1.25, 1.5}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const int units_w = static_cast<int>(kModeW / scale),
              units_h = static_cast<int>(kModeH / scale);
    XServer x(units_w, units_h);
    MutterSession session(x.display_name(), kModeW, kModeH, scale);
    ASSERT_TRUE(session.ready()) << session.log();
    FallbackShow show(true);
    ASSERT_TRUE(show.start(session));
    const Rect expected{static_cast<int>((kModeW - kPictureW) / 2 / scale),
                        static_cast<int>((kModeH - kPictureH) / 2 / scale),
                        static_cast<int>(kPictureW / scale), static_cast<int>(kPictureH / scale)};
    Rect drawn;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    EXPECT_TRUE(x.wait_until(
        [&] {
          x.move_pointer(units_w / 2 + 1, units_h / 2);
          drawn = not_background(x.capture());
          return near(drawn.left, expected.left) && near(drawn.top, expected.top) &&
                 near(drawn.width, expected.width) && near(drawn.height, expected.height);
        },
        kShowSeconds))
        << placed(drawn) << "; " << show.state() << "\n"
        << session.log();
    x.key("a");
    ASSERT_TRUE(show.ends_within(kQuickExitSeconds)) << show.errors();
    EXPECT_EQ(show.end(), "0");
  }
}

// Without the layer shell nothing keeps the keyboard with the show: a window
// that takes it ends the show, so no key goes to a window nobody can see.
template <typename Session>
void a_window_taking_the_keyboard_ends_the_show() {
  constexpr int kW = 640, kH = 480;
  XServer x(kW, kH);
  Session session(x.display_name(), kW, kH);
  ASSERT_TRUE(session.ready()) << session.log();
  FallbackShow show;
  ASSERT_TRUE(show.start(session));
  ASSERT_TRUE(x.wait_until([&] { return x.pixel(2, kH - 2) == kBlue; }, kShowSeconds));
  TempDir out;
  out.share();
  const pid_t window = session.start({"weston-simple-shm"}, out.file("window.err"));
  EXPECT_TRUE(show.ends_within(kShowSeconds)) << "the show went on without the keyboard";
  EXPECT_EQ(show.end(), "0");
  ::kill(window, SIGKILL);
  waitpid(window, nullptr, 0);
}

TEST(WaylandSaver, OnWestonAWindowTakingTheKeyboardEndsTheShow) {
  a_window_taking_the_keyboard_ends_the_show<WestonSession>();
}

TEST(WaylandSaver, OnMutterAWindowTakingTheKeyboardEndsTheShow) {
  a_window_taking_the_keyboard_ends_the_show<MutterSession>();
}

// Cage spreads every window over all its outputs and shows only the newest one:
// the show's window must be the one seen, not another output's cover mapped
// after it, and the show drawn on its own output's part of it, not across the
// seam. The pointer moving over it draws no cursor and leaves it running; a key
// ends it.
TEST(WaylandSaver, OnCageTheShowIsSeenOnItsOwnOutputAndAKeyEndsIt) {
  constexpr int kW = CageSession::kOutputWidth, kH = CageSession::kOutputHeight;
  constexpr const char* kCageOutputs[] = {"X11-1", "X11-2"};
  const Rect shown{(kW - kPictureW) / 2, (kH - kPictureH) / 2, kPictureW, kPictureH};
  XServer x(kW, kH);
  CageSession cage(x.display_name(), 2);
  ASSERT_TRUE(cage.ready()) << cage.log();
  FallbackShow show(true);
  ASSERT_TRUE(show.start(cage));
  // The picture in the middle of one output, nothing but blue around it and on
  // the other output.
  std::optional<Capture> first;
  int on = -1, step = 0;
  Coverage c;
  EXPECT_TRUE(x.wait_until(
      [&] {
        x.move_pointer(kW / 2 + step % 7, kH / 2 + step % 5);
        ++step;
        for (int i = 0; i < 2; ++i) {
          first = cage.capture(kCageOutputs[i]);
          if (!first) return false;
          c = coverage(*first, shown);
          if (c.picture == 0) continue;
          on = i;
          return c.wrong_outside == 0 && c.wrong_inside == 0 &&
                 c.picture > kPictureW * kPictureH / 2 &&
                 all_blue(cage.capture(kCageOutputs[1 - i]));
        }
        return false;
      },
      kShowSeconds))
      << "on " << on << ": " << c.wrong_outside << " " << c.wrong_inside << " " << c.picture << "\n"
      << cage.log().substr(0, 3000) << show.errors();
  ASSERT_GE(on, 0);
  EXPECT_NE(show.errors().find("keeps its own screen saver"), std::string::npos);
  // It moves, and the motion has not ended it.
  EXPECT_TRUE(x.wait_until(
      [&] {
        const auto later = cage.capture(kCageOutputs[on]);
        return later && later->pixels != first->pixels;
      },
      kShowSeconds));
  ASSERT_FALSE(show.ends_within(0)) << "motion ended the show";
  x.key("a");
  ASSERT_TRUE(show.ends_within(kQuickExitSeconds)) << show.errors();
  EXPECT_EQ(show.end(), "0");
}

// The top-level windows on `x`, oldest first.
std::vector<WindowId> top_level_windows(XServer& x) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<WindowId> found;
  if (!XQueryTree(x.display(), x.root(), &root, &parent, &children, &count)) return found;
  found.assign(children, children + count);
  if (children != nullptr) XFree(children);
  std::sort(found.begin(), found.end());
  return found;
}

// Cage's X11 back end drops an output whose window is closed, as an unplugged
// monitor. The other output gone: the show goes on where it was, drawn on its
// own output, and a key ends it. The show's own output gone: nothing of it is
// left to see, so it ends.
TEST(WaylandSaver, OnCageAnOutputUnpluggedDuringTheShowIsLetGo) {
  constexpr int kW = CageSession::kOutputWidth, kH = CageSession::kOutputHeight;
  constexpr const char* kCageOutputs[] = {"X11-1", "X11-2"};
  const Rect shown{(kW - kPictureW) / 2, (kH - kPictureH) / 2, kPictureW, kPictureH};
  for (const bool show_output_goes : {false, true}) {
    SCOPED_TRACE(show_output_goes ? "the show's output unplugged" : "the other output unplugged");
    XServer x(kW, kH);
    // Cage's X11 back end only looks up the atoms that name its windows and let
    // them be closed, never makes them: a desktop's X server has them by then.
    for (const char* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"})
      XInternAtom(x.display(), atom, False);
    XSync(x.display(), False);
    CageSession cage(x.display_name(), 2);
    ASSERT_TRUE(cage.ready()) << cage.log();
    FallbackShow show(true);
    ASSERT_TRUE(show.start(cage));
    int on = -1;
    ASSERT_TRUE(x.wait_until(
        [&] {
          for (int i = 0; i < 2; ++i) {
            const auto shot = cage.capture(kCageOutputs[i]);
            if (shot && coverage(*shot, shown).picture > 0) on = i;
          }
          return on >= 0;
        },
        kShowSeconds))
        << cage.log().substr(0, 3000) << show.errors();
    const int gone = show_output_goes ? on : 1 - on;
    // Its outputs' windows, named after the window shown, are made in the outputs' order.
    const std::vector<WindowId> windows = top_level_windows(x);
    ASSERT_EQ(windows.size(), 2u);
    x.close_window(windows[gone]);
    ASSERT_TRUE(x.wait_until([&] { return !cage.capture(kCageOutputs[gone]); }, kShowSeconds));
    if (show_output_goes) {
      EXPECT_TRUE(show.ends_within(kShowSeconds)) << "the show went on with its output gone";
      EXPECT_EQ(show.end(), "0") << show.errors();
      continue;
    }
    // Still the picture alone in the middle of its output, and moving; the
    // pointer over it hidden.
    std::optional<Capture> first;
    Coverage c;
    int step = 0;
    EXPECT_TRUE(x.wait_until(
        [&] {
          x.move_pointer(kW / 2 + step % 7, kH / 2 + step % 5);
          ++step;
          first = cage.capture(kCageOutputs[on]);
          if (!first) return false;
          c = coverage(*first, shown);
          return c.wrong_outside == 0 && c.wrong_inside == 0 &&
                 c.picture > kPictureW * kPictureH / 2;
        },
        kShowSeconds))
        << c.wrong_outside << " " << c.wrong_inside << " " << c.picture << "; "
        << (show.ends_within(0) ? "the show ended, status " + show.end() : "the show runs") << "\n"
        << show.errors();
    EXPECT_TRUE(x.wait_until(
        [&] {
          const auto later = cage.capture(kCageOutputs[on]);
          return later && first && later->pixels != first->pixels;
        },
        kShowSeconds));
    ASSERT_FALSE(show.ends_within(0)) << show.errors();
    x.key("a");
    ASSERT_TRUE(show.ends_within(kQuickExitSeconds)) << show.errors();
    EXPECT_EQ(show.end(), "0");
  }
}

// KWin offers the layer shell: both outputs covered, the show animating on one
// and the other in the background colour; pointer motion leaves it running,
// the pointer hidden over either output, and a key ends it.
TEST(WaylandSaver, OnKWinBothOutputsAreCoveredTheShowAnimatesOnOneAndAKeyEndsIt) {
  KWinSession kwin(kOutputW, kOutputH, 2);
  ASSERT_TRUE(kwin.ready()) << kwin.log();
  FallbackShow show(true);
  ASSERT_TRUE(show.start(kwin));
  // Everything blue but the picture in the middle of one output.
  std::optional<Capture> first;
  int on = -1;
  Coverage c;
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        first = kwin.capture();
        if (!first || first->width != 2 * kOutputW) return false;
        for (int i = 0; i < 2; ++i) {
          const Rect shown{kShown.left + i * kOutputW, kShown.top, kPictureW, kPictureH};
          c = coverage(*first, shown);
          if (c.picture == 0) continue;
          on = i;
          return c.wrong_outside == 0 && c.wrong_inside == 0 &&
                 c.picture > kPictureW * kPictureH / 2;
        }
        return false;
      },
      kShowSeconds))
      << "on " << on << ": " << c.wrong_outside << " " << c.wrong_inside << " " << c.picture << "; "
      << show.state() << "\n"
      << kwin.log().substr(0, 3000);
  ASSERT_GE(on, 0);
  EXPECT_EQ(show.errors().find("keeps its own screen saver"), std::string::npos) << show.errors();
  ASSERT_TRUE(kwin.move_pointer(on * kOutputW + kOutputW / 2, kOutputH / 2));
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto later = kwin.capture();
        return later && later->pixels != first->pixels;
      },
      kShowSeconds));
  ASSERT_FALSE(show.ends_within(0)) << "motion ended the show: " << show.errors();
  const Rect shown{kShown.left + on * kOutputW, kShown.top, kPictureW, kPictureH};
  for (const int output : {0, 1}) {
    SCOPED_TRACE("the pointer over output " + std::to_string(output));
    ASSERT_TRUE(kwin.move_pointer(output * kOutputW + kCursorSize, kCursorSize));
    EXPECT_TRUE(SwaySession::wait_until(
        [&] {
          const auto shot = kwin.capture(true);
          return shot && coverage(*shot, shown).wrong_outside == 0;
        },
        kShowSeconds))
        << "a cursor is drawn";
  }
  ASSERT_TRUE(kwin.key(kKeyA));
  ASSERT_TRUE(show.ends_within(kQuickExitSeconds)) << show.errors();
  EXPECT_EQ(show.end(), "0");
}

// A window opened during the show: KWin 5.27 gives it the keyboard, the layer
// surface's exclusive keyboard notwithstanding. No key may go to a window
// nobody can see: the show ends by itself once the keyboard has left it, or
// (a compositor that keeps the keyboard with the show) at the key.
TEST(WaylandSaver, OnKWinAWindowOpenedDuringTheShowGetsNoKeyUnseen) {
  KWinSession kwin(kOutputW, kOutputH);
  ASSERT_TRUE(kwin.ready()) << kwin.log();
  FallbackShow show(true);
  ASSERT_TRUE(show.start(kwin));
  ASSERT_TRUE(SwaySession::wait_until(
      [&] {
        const auto shot = kwin.capture();
        return shot && coverage(*shot, kShown).picture > 0;
      },
      kShowSeconds))
      << show.errors();
  TempDir out;
  out.share();
  const pid_t window = kwin.start({"weston-simple-shm"}, out.file("window.err"));
  EXPECT_TRUE(SwaySession::wait_until([&] { return kwin.has_window("simple-shm"); }, kShowSeconds))
      << "no window opened";
  if (!show.ends_within(0)) {
    ASSERT_TRUE(kwin.key(kKeyA));
  }
  EXPECT_TRUE(show.ends_within(kQuickExitSeconds)) << "the show went on, the window had the key";
  EXPECT_EQ(show.end(), "0");
  ::kill(window, SIGKILL);
  waitpid(window, nullptr, 0);
}

// KWin at scale 1.5 tells clients scale 2 (and offers fractional scales): the
// output's 960 x 720 pixels are 640 x 480 units. The show is staged at those
// pixels, so the picture at its own size is 200 x 100 of them, centred: on
// the screen read back in units, 133 x 67.
TEST(WaylandSaver, OnKWinAtAFractionalScaleTheShowIsDrawnAtTheOutputsOwnPixels) {
  constexpr double kScale = 1.5;
  constexpr int kModeW = 960, kModeH = 720;
  KWinSession kwin(kOutputW, kOutputH, 1, kScale);
  ASSERT_TRUE(kwin.ready()) << kwin.log();
  FallbackShow show(true);
  ASSERT_TRUE(show.start(kwin));
  const Rect expected{static_cast<int>((kModeW - kPictureW) / 2 / kScale),
                      static_cast<int>((kModeH - kPictureH) / 2 / kScale),
                      static_cast<int>(kPictureW / kScale), static_cast<int>(kPictureH / kScale)};
  const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
  Rect drawn;
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        const auto shot = kwin.capture();
        if (!shot) return false;
        drawn = not_background(*shot);
        return near(drawn.left, expected.left) && near(drawn.top, expected.top) &&
               near(drawn.width, expected.width) && near(drawn.height, expected.height);
      },
      kShowSeconds))
      << placed(drawn) << "; " << show.state() << "\n"
      << kwin.log().substr(0, 3000);
  ASSERT_TRUE(kwin.key(kKeyA));
  ASSERT_TRUE(show.ends_within(kQuickExitSeconds)) << show.errors();
  EXPECT_EQ(show.end(), "0");
}

// GNOME Shell starts with its overview open, where a new window is only a
// thumbnail and never the active one: the show would run unseen, so it ends.
TEST(WaylandSaver, OnGnomeShellAShowThatNeverBecomesTheActiveWindowEnds) {
  GnomeShellSession shell(640, 480);
  ASSERT_TRUE(shell.ready()) << shell.log();
  FallbackShow show;
  ASSERT_TRUE(show.start(shell));
  ASSERT_TRUE(show.ends_within(2 * kShowSeconds))
      << "overview " << (shell.overview_open() ? "open" : "closed") << ", the program said \""
      << show.errors() << "\"\n"
      << shell.log();
  EXPECT_EQ(show.end(), "0");
  EXPECT_NE(show.errors().find("never made the show's window the active one"), std::string::npos)
      << show.errors();
}

// GNOME Shell with fractional scaling at 1.5, its overview closed as a user
// does and a keyboard on its seat: the fallback window covers the monitor, the show staged at its
// own 1200 x 900 pixels (the shell reads its screen back at them), so the picture at its own size
// is 200 x 100 of them, centred; a key ends it.
TEST(WaylandSaver, OnGnomeShellAtAFractionalScaleTheShowIsDrawnAtTheMonitorsOwnPixels) {
  constexpr int kModeW = 1200, kModeH = 900;
  GnomeShellSession shell(kModeW, kModeH, 1.5);
  ASSERT_TRUE(shell.ready()) << shell.log();
  ASSERT_TRUE(shell.close_overview());
  ASSERT_TRUE(shell.add_keyboard());
  FallbackShow show(true);
  ASSERT_TRUE(show.start(shell));
  const Rect expected{(kModeW - kPictureW) / 2, (kModeH - kPictureH) / 2, kPictureW, kPictureH};
  // The shell's own notice that it cannot lock the screen here (no display
  // manager) may lie over the top of it for a while: that band is left out.
  constexpr int kNoticeBand = 150;
  Rect drawn;
  EXPECT_TRUE(SwaySession::wait_until(
      [&] {
        auto shot = shell.capture();
        if (!shot || shot->width != kModeW) return false;
        std::fill_n(shot->pixels.begin(), kNoticeBand * kModeW, kBlue);
        drawn = not_background(*shot);
        return std::abs(drawn.left - expected.left) <= 1 &&
               std::abs(drawn.top - expected.top) <= 1 &&
               std::abs(drawn.width - expected.width) <= 1 &&
               std::abs(drawn.height - expected.height) <= 1;
      },
      2 * kShowSeconds))
      << placed(drawn) << "; " << show.state() << "\n"
      << shell.log().substr(0, 3000);
  ASSERT_TRUE(shell.key(kKeyA));
  ASSERT_TRUE(show.ends_within(kQuickExitSeconds)) << show.errors();
  EXPECT_EQ(show.end(), "0");
}

}  // namespace
}  // namespace tolvi::e2e
