/*
 * Prints a misuse message to stderr, flushes it and aborts, so control never returns.
 */
#include "oskel-motion/stop.h"

#include <cstdio>
#include <cstdlib>

namespace oskel {

void misuse_stop(std::string_view message) {
  std::fprintf(stderr, "oskel: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace oskel
