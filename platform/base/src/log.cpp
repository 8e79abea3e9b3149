#include "base/log.h"

#include <unistd.h>
#include <cerrno>
#include <string>

namespace kiv {

void write_log_line(int fd, std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 1);
  line.append(prefix);
  for (char c : message) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');

  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to report a failing diagnostics stream
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

void log_line(std::string_view prefix, std::string_view message) {
  write_log_line(STDERR_FILENO, prefix, message);
}

}  // namespace kiv
