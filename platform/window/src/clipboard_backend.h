#pragma once
// What one display server's clipboard protocol does for the clipboard worker.
// Every call runs on the worker thread.

#include <string>
#include <vector>

#include "base/result.h"
#include "window/clipboard.h"

namespace kiv::window::detail {

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;

  // The display connection's file descriptor, for the worker's poll; -1
  // once the connection is gone.
  virtual int fd() const = 0;
  // Handles everything the display sent, without blocking: paste requests,
  // pieces of large transfers, a lost selection.
  virtual void dispatch() = 0;
  // Milliseconds until `dispatch` has timed work (a stalled transfer to
  // give up); -1 for none.
  virtual int dispatch_timeout_ms() const = 0;

  virtual Result<std::vector<std::string>> targets(Selection selection) = 0;
  virtual Result<std::string> read(Selection selection, const std::string& target) = 0;
  // The target names under which plain UTF-8 text is asked for, best first.
  virtual std::vector<std::string> text_targets() const = 0;
  virtual Result<void> write(Selection selection, ClipboardOffer offer) = 0;
  virtual Result<void> clear(Selection selection) = 0;
  // Last call: lets a clipboard manager keep what this process owns.
  virtual void hand_over() = 0;
};

}  // namespace kiv::window::detail
