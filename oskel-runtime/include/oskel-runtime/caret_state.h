#pragma once
// The edit caret a window shows, and its blink.

#include <optional>

#include "oskel-runtime/caret_record.h"

namespace oskel {

// The caret's blink: when its phase started (frame time), for which caret,
// and whether this frame shows it.
struct CaretBlink {
  std::optional<CaretRecord> of;
  double since = 0;
  bool restart = false;  // an edit happened: the phase starts again
  bool shown = true;
};

// Where the focused field's caret is, and its blink.
struct WindowCaret {
  std::optional<CaretRecord> record;
  CaretBlink blink;
};

}  // namespace oskel
