/*
 * Sets glibc's mmap and trim thresholds, which also turns off their automatic adjustment.
 */
#include "base/heap_policy.h"

#include <malloc.h>

namespace kiv {

void reuse_large_heap_blocks() {
  constexpr int kMappedFrom = 64 << 20;
  constexpr int kTrimmedPast = 256 << 20;
  (void)::mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  (void)::mallopt(M_TRIM_THRESHOLD, kTrimmedPast);
}

}  // namespace kiv
