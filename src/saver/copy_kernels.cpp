/*
 * Lists the sets that are both built and supported by the processor, then keeps the last one for
 * all later callers.
 */
#include "saver/copy_kernels.h"

namespace tolvi {

namespace {

bool processor_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

const CopyKernels& copy_kernels() {
  // back() is valid because the SSE2 set is always listed.
  static const CopyKernels& chosen = *runnable_copy_kernels().back();
  return chosen;
}

std::vector<const CopyKernels*> runnable_copy_kernels() {
  std::vector<const CopyKernels*> sets{&sse2_copy_kernels()};
  if (avx2_copy_kernels() != nullptr && processor_has_avx2()) sets.push_back(avx2_copy_kernels());
  return sets;
}

}  // namespace tolvi
