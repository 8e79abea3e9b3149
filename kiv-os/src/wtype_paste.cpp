// `wtype` types the clipboard's text. The text goes on its standard input,
// never on its command line, where any local process could read a
// dictated password.
#include <algorithm>
#include <chrono>

#include "base/run_child_process.h"
#include "kiv-os/clipboard_paste.h"
#include "kiv-os/text_insertion.h"

namespace kiv::os {

bool wtype_paste() {
  auto text = clipboard_read_text();
  if (!text) return false;
  ChildCommand command;
  command.program = "wtype";
  command.arguments = {"-"};
  // A wtype stuck on a compositor that never answers must not hold the
  // insertion forever.
  const auto characters = std::ranges::count_if(
      *text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
  command.time_limit = std::chrono::milliseconds(2000 + 10 * characters);
  command.input = std::move(*text);
  command.capture_stderr = false;
  const ChildRun run = run_child_process(command);
  return run.outcome == ChildOutcome::finished && run.status.success();
}

}  // namespace kiv::os
