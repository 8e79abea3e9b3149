#pragma once
// A window's interaction export as its host sees it. The tooling supplies
// one per on-screen window: the host tells it when a drawn frame begins
// and when that frame has gone to the GPU and the surface, and the export
// closes, reports and rolls up what the frame's input cost. UI thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace oskel {

struct WindowRuntimeCore;

class InteractionExport {
 public:
  virtual ~InteractionExport() = default;
  // Before the frame applies its input; `core` is the window's runtime when
  // it has one.
  virtual void frame_started(WindowRuntimeCore* core) = 0;
  // The frame's update ended at `update_ended`; it was submitted and handed
  // to the surface at `presented`.
  virtual void finish_interaction_at_present(WindowRuntimeCore& core,
                                             std::chrono::steady_clock::time_point update_ended,
                                             std::chrono::steady_clock::time_point presented) = 0;
  // The window goes away: what it rolled up goes out.
  virtual void finish() = 0;
};

// Makes the export of the window whose key is `route`.
using InteractionExportMaker = std::function<std::unique_ptr<InteractionExport>(std::string route)>;

}  // namespace oskel
