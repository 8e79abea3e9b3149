#pragma once
// Which presents of an on-screen window reached the screen, and when, for
// the tooling's motion trace. The driver's present ids and present wait
// answer where the GPU driver has them; on X11 the X server's completion
// events answer otherwise; elsewhere a window has none. UI thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gpu/gpu.h"
#include "window/window.h"
#include "window/x11_present_events.h"

namespace oskel {

// The X server's completions as the presents they answer: the n-th
// completion since the watch began answers present n (`completed` counts
// them); a completion beyond the `presented` presents made is none of ours.
// A skipped present has no time; the server's clock is this machine's
// monotonic clock.
void number_completions(std::span<const kiv::window::PresentCompletion> completions,
                        std::uint64_t presented, std::uint64_t& completed,
                        std::vector<kiv::gpu::PresentedImage>& out);

class PresentFeedback {
 public:
  // None when neither the driver nor the display can say.
  static std::unique_ptr<PresentFeedback> for_window(std::shared_ptr<kiv::gpu::Surface> surface,
                                                     const kiv::window::Window& window);

  // After each successful present: the id that present carries.
  std::uint64_t presented();
  // Appends the presents seen on the screen since the last call, in order.
  void collect(std::vector<kiv::gpu::PresentedImage>& out);

 private:
  PresentFeedback() = default;
  std::weak_ptr<kiv::gpu::Surface> m_surface;            // the driver's reports
  std::unique_ptr<kiv::window::X11PresentEvents> m_x11;  // else the server's
  std::uint64_t m_presented = 0;                         // presents made
  std::uint64_t m_completed = 0;                         // presents the server completed
  std::vector<kiv::window::PresentCompletion> m_completions;
};

}  // namespace oskel
