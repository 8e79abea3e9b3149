/*
 * Builds the whole line in one buffer before handing it to write_all; log_line does so for
 * standard error. Line breaks are replaced in the message only, not the prefix.
 */
#include "base/log.h"

#include <unistd.h>
#include <string>

#include "base/pipe_write.h"

namespace kiv {

void write_log_line(int fd, std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 1);
  line.append(prefix);
  for (char c : message) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');

  // Nowhere to report a failing diagnostics stream.
  (void)write_all(fd, line);
}

void log_line(std::string_view prefix, std::string_view message) {
  write_log_line(STDERR_FILENO, prefix, message);
}

}  // namespace kiv
