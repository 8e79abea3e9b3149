#include "oskel-tooling/exit_with_message.h"

#include <cstdio>
#include <cstdlib>

namespace oskel {

void exit_with_message(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::exit(2);
}

}  // namespace oskel
