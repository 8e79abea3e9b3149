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
};

using ClipboardOpener = std::function<kiv::Result<std::unique_ptr<ClipboardHandle>>()>;

// The desktop's CLIPBOARD through platform/window's facility.
kiv::Result<std::unique_ptr<ClipboardHandle>> open_system_clipboard();

}  // namespace oskel
