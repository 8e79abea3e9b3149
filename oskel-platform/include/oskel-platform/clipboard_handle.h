#pragma once
// The system clipboard as the clipboard service uses it: read through
// oskel-render's ClipboardReader, written one offer at a time, cleared.
// Dropping the handle releases the clipboard (on X11 after handing it to a
// clipboard manager).

#include <functional>
#include <memory>

#include "base/result.h"
#include "oskel-render/clipboard_snapshot.h"
#include "window/clipboard.h"

namespace oskel {

class ClipboardHandle : public ClipboardReader {
 public:
  virtual kiv::Result<void> write(kiv::window::ClipboardOffer offer) = 0;
  virtual kiv::Result<void> clear() = 0;
  // The PRIMARY selection, where the platform has one.
  virtual kiv::Result<void> write_primary(std::string text);
  virtual std::optional<std::string> read_primary_text() { return std::nullopt; }
};

using ClipboardOpener = std::function<kiv::Result<std::unique_ptr<ClipboardHandle>>()>;

// The desktop's CLIPBOARD and PRIMARY through platform/window's facility.
kiv::Result<std::unique_ptr<ClipboardHandle>> open_system_clipboard();

}  // namespace oskel
