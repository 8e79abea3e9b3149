/*
 * Ends the process with status 2 after printing one line to stderr; std::exit does not run
 * destructors of locals still on the stack.
 */
#include "oskel-tooling/exit_with_message.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace oskel {

void exit_with_message(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::exit(2);
}

void exit_with_file_error(std::string_view path, std::string_view error) {
  std::string message(path);
  message += ": ";
  message += error;
  exit_with_message(message);
}

}  // namespace oskel
