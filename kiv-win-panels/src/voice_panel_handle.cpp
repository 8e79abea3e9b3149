#include "kiv-win-panels/voice_panel_handle.h"

#include <algorithm>

namespace kiv::panels {
namespace {

constexpr float kNotchMinimumWidth = 372.0f;
constexpr float kNotchMargin = 12.0f;
constexpr float kNotchHeight = 84.0f;
constexpr float kPillHeight = 52.0f;

}  // namespace

void VoicePanelHandle::show(bool expanded, float width) {
  m_expanded.store(expanded);
  // Voids a hide still waiting for its animation.
  m_generation.fetch_add(1);
  post([self = shared_from_this(), expanded, width](VoicePanelState& state) {
    self->apply_show(state, expanded, width);
  });
}

void VoicePanelHandle::hide() {
  if (!m_expanded.load()) {
    m_window->request_hide();
    return;
  }
  m_reveal_pending.store(false);
  post([](VoicePanelState& state) { state.look().content_shown = false; });
  const std::uint64_t generation = m_generation.load();
  m_window->later(kHideAnimation, [self = shared_from_this(), generation] {
    if (self->m_generation.load() == generation) self->m_window->request_hide();
  });
}

void VoicePanelHandle::post_reveal() {
  post([](VoicePanelState& state) { state.look().content_shown = state.look().expanded; });
}

void VoicePanelHandle::reveal_hook() {
  if (m_reveal_pending.exchange(false)) post_reveal();
  if (const std::uint32_t bits = m_deferred_width.exchange(0)) {
    post([width = std::bit_cast<float>(bits)](VoicePanelState& state) {
      state.look().width = width;
    });
  }
}

void VoicePanelHandle::apply_show(VoicePanelState& state, bool expanded, float width) {
  VoicePanelLook& look = state.look();
  const bool was_open = look.expanded && look.content_shown;
  const float old_width = look.width;
  look.expanded = expanded;
  look.width = width;
  if (!expanded) {
    m_window->resize(width, kPillHeight);
    m_window->place(false);
    m_window->show_inactive();
    return;
  }
  m_window->resize(std::max(width, kNotchMinimumWidth) + kNotchMargin, kNotchHeight);
  look.housing.reset();
  m_window->place(true);
  if (was_open) {
    // The content stays while the window grows; the hook widens it after.
    look.width = old_width;
    m_deferred_width.store(std::bit_cast<std::uint32_t>(width));
    return;
  }
  m_deferred_width.store(0);
  m_window->show_inactive();
  look.content_shown = false;
  m_reveal_pending.store(true);
  m_window->later(kRevealFallback, [self = shared_from_this()] {
    if (self->m_reveal_pending.exchange(false)) self->post_reveal();
  });
}

}  // namespace kiv::panels
