#pragma once
// The helper processes' reply pipes: one JSON text a line, read to the end.

#include <functional>
#include <string>

namespace kiv::speech {

// Reads `fd` until end of file or a read error and hands each line to
// `on_line` as UTF-8 (invalid sequences replaced), without its line ending.
// Blank lines are skipped; an unterminated last line still counts. The
// caller keeps owning `fd`.
void read_reply_lines(int fd, const std::function<void(const std::string&)>& on_line);

}  // namespace kiv::speech
