#include "kwin_session.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <system_error>

namespace tolvi::e2e {

namespace fs = std::filesystem;

namespace {

constexpr const char* kKWin = "/usr/bin/kwin_wayland";
constexpr double kStartSeconds = 20.0;
constexpr double kCallSeconds = 5.0;

// The path in gdbus's printing of a reply of one string, "('/tmp/x.png',)".
std::string quoted_path(const std::string& reply) {
  const std::size_t open = reply.find('\'');
  const std::size_t close = reply.rfind('\'');
  if (open == std::string::npos || close <= open) return {};
  return reply.substr(open + 1, close - open - 1);
}

}  // namespace

KWinSession::KWinSession(int width, int height, int outputs, double scale)
    : DesktopSession("kwin.log") {
  // kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that a
  // container's bounding set may lack, and the kernel then refuses to run it:
  // a copy without it, under the same name (KWin picks its own Qt platform by
  // its binary's name).
  const std::string folder = home_.file("bin");
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string binary = folder + "/kwin_wayland";
  fs::copy_file(kKWin, binary, fs::copy_options::overwrite_existing, error);
  chmod(binary.c_str(), 0755);
  SwaySession::hand_over(home_.path());
  std::ostringstream scale_text;
  scale_text << scale;
  const std::string script =
      "echo \"$DBUS_SESSION_BUS_ADDRESS\" >" + runtime_.file("bus") + "; exec " + binary +
      " --virtual --no-lockscreen --socket wayland-1 --width " + std::to_string(width) +
      " --height " + std::to_string(height) + " --output-count " + std::to_string(outputs) +
      " --scale " + scale_text.str();
  // Its screenshots are written to its temporary folder: the session's home.
  const pid_t pid = start_compositor(
      {"dbus-run-session", "--", "sh", "-c", script},
      {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_.path(), "TMPDIR=" + home_.path(),
       "XDG_RUNTIME_DIR=" + runtime_.path(), "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
       "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"});
  // Up once its screen can be read.
  ready_ = pid > 0 && SwaySession::wait_until([&] { return capture().has_value(); }, kStartSeconds);
  if (ready_) ready_ = start({TOLVI_FAKE_INPUT, "hold"}, home_.file("hold.err")) > 0;
}

std::optional<std::string> KWinSession::call(const std::vector<std::string>& arguments) {
  const std::string reply = home_.file("call.reply");
  std::error_code error;
  fs::remove(reply, error);
  std::string command = "DBUS_SESSION_BUS_ADDRESS=$(cat " + runtime_.file("bus") +
                        ") exec gdbus call --session --dest org.kde.KWin";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  if (run({"sh", "-c", command + " >" + reply}, kCallSeconds) != 0) return std::nullopt;
  return read_file(reply);
}

std::optional<Capture> KWinSession::capture(bool with_cursor) {
  const auto reply =
      call({"--object-path", "/Screenshot", "--method",
            "org.kde.kwin.Screenshot.screenshotFullscreen", with_cursor ? "true" : "false"});
  if (!reply) return std::nullopt;
  const std::string path = quoted_path(*reply);
  if (path.empty()) return std::nullopt;
  std::optional<Capture> shot = read_png(path);
  std::error_code error;
  fs::remove(path, error);
  return shot;
}

bool KWinSession::has_window(const std::string& title) {
  const auto reply =
      call({"--object-path", "/WindowsRunner", "--method", "org.kde.krunner1.Match", title});
  return reply && reply->find("'" + title + "'") != std::string::npos;
}

bool KWinSession::key(unsigned code) {
  return run({TOLVI_FAKE_INPUT, "key", std::to_string(code)}) == 0;
}

bool KWinSession::move_pointer(int x, int y) {
  return run({TOLVI_FAKE_INPUT, "move", std::to_string(x), std::to_string(y)}) == 0;
}

}  // namespace tolvi::e2e
