/*
 * Gathers how soon the compositor returns buffers, from time stamps kept in the buffers
 * themselves. committing() judges the buffer being replaced by its two stamps and then stamps the
 * new one; lending() counts separately, and print() writes the totals.
 */
#include "backends/wayland/release_trace.h"

#include <algorithm>
#include <chrono>

#include "backends/wayland/shm_buffer.h"

namespace tolvi::wayland {

int64_t ReleaseTrace::now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ReleaseTrace::lending(bool newest_free) {
  ++lends_;
  if (newest_free) ++newest_free_;
}

void ReleaseTrace::committing(ShmBuffer& buffer, const ShmBuffer* before) {
  if (before != nullptr && before->committed_us > 0) {
    // The release stamp may be left from an earlier use: committed at 1000, a stamp of 900 counts
    // as still held, one of 5000 as back after 4 ms.
    if (before->released_us >= before->committed_us) {
      ++back_before_next_;
      const double ms = static_cast<double>(before->released_us - before->committed_us) / 1000.0;
      back_ms_sum_ += ms;
      back_ms_most_ = std::max(back_ms_most_, ms);
    } else {
      ++held_past_next_;
    }
  }
  // Stamped last, so that `before` is judged by its own commit even when it is the same buffer.
  buffer.committed_us = now_us();
}

void ReleaseTrace::print(std::FILE* out) const {
  std::fprintf(out,
               "frame-stats wl-release lends=%llu newest-free=%llu back-before-next-commit=%llu "
               "held-past-next-commit=%llu back-after-commit-ms-mean=%.2f "
               "back-after-commit-ms-most=%.2f\n",
               static_cast<unsigned long long>(lends_),
               static_cast<unsigned long long>(newest_free_),
               static_cast<unsigned long long>(back_before_next_),
               static_cast<unsigned long long>(held_past_next_),
               back_before_next_ > 0 ? back_ms_sum_ / static_cast<double>(back_before_next_) : 0.0,
               back_ms_most_);
}

}  // namespace tolvi::wayland
