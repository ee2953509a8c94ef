#include "backends/glib/saver_timers.h"

namespace tolvi::glib {

namespace {

constexpr guint kTimer1IntervalMs = 1;
constexpr guint kTimer2IntervalMs = 1000;

}  // namespace

void SaverTimers::enable() {
  if (timer1_ == 0) timer1_ = g_timeout_add(kTimer1IntervalMs, on_timer1, this);
  if (timer2_ == 0) timer2_ = g_timeout_add(kTimer2IntervalMs, on_timer2, this);
}

void SaverTimers::disable_timer1() {
  if (timer1_ == 0) return;
  g_source_remove(timer1_);
  timer1_ = 0;
}

gboolean SaverTimers::on_timer1(gpointer self) {
  // The first tick runs the phase loop, which returns only once the saver ends.
  static_cast<SaverTimers*>(self)->saver_->Timer1_Timer();
  return G_SOURCE_REMOVE;
}

gboolean SaverTimers::on_timer2(gpointer self) {
  static_cast<SaverTimers*>(self)->saver_->Timer2_Timer();
  return G_SOURCE_CONTINUE;
}

}  // namespace tolvi::glib
