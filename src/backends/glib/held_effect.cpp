/*
 * Parses an effect and its numbers from text and writes them over the saver's own fields. The
 * worker count and the kernels are looked at only once an effect is held, so without a valid
 * TOLVI_HOLD_EFFECT they change nothing.
 */
#include "backends/glib/held_effect.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "saver/saver_screen.h"

namespace tolvi::glib {

namespace {

const CopyKernels* kernels_named(const std::string& name) {
  for (const CopyKernels* kernels : runnable_copy_kernels()) {
    if (name == kernels->name) return kernels;
  }
  return nullptr;
}

}  // namespace

std::optional<HeldEffect> parse_held_effect(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::istringstream in(text);
  HeldEffect held;
  int effect = 0;
  if (!(in >> effect >> held.freq >> held.amp)) return std::nullopt;
  if (!(in >> held.block)) {
    // "4 2 17" runs out of text here and leaves block 0, which keeps the saver's own size; "4 2 17
    // x" stops before its end and is refused.
    if (!in.eof()) return std::nullopt;
    held.block = 0;
  }
  in >> std::ws;
  if (!in.eof() || effect < 1 || effect > 5) return std::nullopt;
  held.effect = static_cast<int16_t>(effect);
  return held;
}

bool hold_effect_from_environment(Tolvi_A& saver) {
  std::optional<HeldEffect> held = parse_held_effect(std::getenv("TOLVI_HOLD_EFFECT"));
  if (!held) return false;
  saver.Effect_No = held->effect;
  saver.Wave_Freq = held->freq;
  saver.Wave_Amp = held->amp;
  if (held->block > 0) saver.Block_Size = held->block;
  if (const char* workers = std::getenv("TOLVI_COPY_WORKERS"))
    saver.use_copy_workers(std::atoi(workers));
  if (const char* name = std::getenv("TOLVI_COPY_KERNELS")) {
    if (const CopyKernels* kernels = kernels_named(name)) saver.use_copy_kernels(*kernels);
  }
  return true;
}

}  // namespace tolvi::glib
