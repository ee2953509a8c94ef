// A pointer of the test's own on a Wayland compositor that offers wlroots'
// virtual pointer (sway and the other wlroots compositors): moved to a place
// of the output layout and pressed, as a real mouse would be. Its device stays
// on the seat while the object lives, so clients see a pointer from then on.
#pragma once

#include <memory>
#include <string>

namespace tolvi::e2e {

class VirtualPointer {
 public:
  // Connects to `wayland_display` (a socket name in `runtime_dir`); the layout
  // spans `width` x `height` pixels. ok() says whether it worked.
  VirtualPointer(const std::string& runtime_dir, const std::string& wayland_display, int width,
                 int height);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  bool ok() const;
  void move(int x, int y);
  // Linux button codes: BTN_LEFT is 0x110.
  void button(unsigned code, bool press);
  void click(int x, int y);

 private:
  struct Connection;
  void flush();
  std::unique_ptr<Connection> connection_;
  int width_;
  int height_;
  unsigned time_ms_ = 0;
};

}  // namespace tolvi::e2e
