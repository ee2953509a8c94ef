// Timer1 and Timer2 of the saver screen as GLib timeouts, ticking only
// through the main loop: the first tick of Timer1 enters the phase loop,
// Timer2 ticks every second.
#pragma once

#include <glib.h>

#include "saver/saver_screen.h"

namespace tolvi::glib {

class SaverTimers {
 public:
  void attach(Tolvi_A& saver) { saver_ = &saver; }
  void enable();
  void disable_timer1();

 private:
  static gboolean on_timer1(gpointer self);
  static gboolean on_timer2(gpointer self);

  Tolvi_A* saver_ = nullptr;
  guint timer1_ = 0;
  guint timer2_ = 0;
};

}  // namespace tolvi::glib
