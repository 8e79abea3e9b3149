#pragma once
// The edit caret a window shows, and its blink.

#include <array>
#include <optional>
#include <string>

namespace oskel {

// One edit caret the window shows.
struct CaretRecord {
  std::string path;
  std::array<float, 4> rect{};
};

// The caret's blink: when its phase started (frame time), for which caret,
// and whether this frame shows it.
struct CaretBlink {
  std::optional<CaretRecord> of;
  double since = 0;
  bool restart = false;  // an edit happened: the phase starts again
  bool shown = true;
};

}  // namespace oskel
