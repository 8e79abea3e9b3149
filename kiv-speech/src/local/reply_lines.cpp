/*
 * Splits a byte stream from a file descriptor into lines and passes each non-blank one to a
 * callback on the calling thread.
 */
#include "reply_lines.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/utf8.h"
#include "kiv-speech/js_text.h"

namespace kiv::speech {

void read_reply_lines(int fd, const std::function<void(const std::string&)>& on_line) {
  std::string buffered;
  char chunk[8192];
  auto handle_line = [&](std::string_view raw) {
    // Decoding waits for the whole line, so a character split between two reads is not mistaken
    // for invalid bytes.
    std::string line = decode_utf8_lossy(raw);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (trim_whitespace_bom(line).empty()) return;
    on_line(line);
  };
  while (true) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffered.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end = buffered.find('\n'); end != std::string::npos;
         end = buffered.find('\n', start)) {
      handle_line(std::string_view(buffered).substr(start, end + 1 - start));
      start = end + 1;
    }
    // What remains is the start of an unfinished line: after "a\nb" has been read, "a" is handed
    // on and "b" waits for the next chunk.
    buffered.erase(0, start);
  }
  if (!buffered.empty()) handle_line(buffered);
}

}  // namespace kiv::speech
