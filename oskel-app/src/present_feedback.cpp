/*
 * Reports which presented images were shown and when, from a surface that reports its own presents
 * or else from X11 completion events. The events are numbered here by counting, so they match the
 * presents only while both counts advance together.
 */
#include "oskel-app/present_feedback.h"

#include <chrono>

namespace oskel {

namespace {

// The server's clock is the monotonic clock of this machine, the one the
// steady clock reads.
std::chrono::steady_clock::time_point monotonic_from_us(std::uint64_t us) {
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::microseconds(us)));
}

}  // namespace

// Completions count as coming in present order. With presented at 5 and completed at 3, three
// completions yield ids 4 and 5 and the third is dropped, so no id runs ahead of the presents.
void number_completions(std::span<const kiv::window::PresentCompletion> completions,
                        std::uint64_t presented, std::uint64_t& completed,
                        std::vector<kiv::gpu::PresentedImage>& out) {
  for (const kiv::window::PresentCompletion& completion : completions) {
    if (completed == presented) return;
    ++completed;
    // A completion without a time still uses up its id; skipping it would shift all later ones.
    if (completion.shown_us)
      out.push_back({completed, monotonic_from_us(*completion.shown_us)});
    else
      out.push_back({completed, std::nullopt});
  }
}

std::unique_ptr<PresentFeedback> PresentFeedback::for_window(
    std::shared_ptr<kiv::gpu::Surface> surface, const kiv::window::Window& window) {
  std::unique_ptr<PresentFeedback> feedback(new PresentFeedback());
  if (surface && surface->reports_presents()) {
    feedback->m_surface = surface;
    feedback->m_presented = surface->last_present_id();
    return feedback;
  }
  if (window.backend() != kiv::window::Backend::x11) return nullptr;
  feedback->m_x11 = kiv::window::X11PresentEvents::watch(window.x11_handles().window);
  if (!feedback->m_x11) return nullptr;
  return feedback;
}

std::uint64_t PresentFeedback::presented() {
  if (auto surface = m_surface.lock()) return m_presented = surface->last_present_id();
  // Without a live surface each call counts one present, so call it once per present.
  return ++m_presented;
}

void PresentFeedback::collect(std::vector<kiv::gpu::PresentedImage>& out) {
  if (auto surface = m_surface.lock()) {
    surface->collect_presented(out);
    return;
  }
  if (!m_x11) return;
  m_completions.clear();
  m_x11->collect(m_completions);
  number_completions(m_completions, m_presented, m_completed, out);
}

}  // namespace oskel
