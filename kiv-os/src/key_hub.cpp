#include "kiv-os/key_hub.h"

#include <system_error>

namespace kiv::os {

KeyHub::KeyHub(const keys::CaptureSlots& slots, bool hold_to_dictate, LaunchPoster poster)
    : m_state(std::make_shared<CaptureKeyState>()), m_poster(std::move(poster)) {
  rebuild_capture_keys(*m_state, slots, hold_to_dictate);
  KeyWatchListener listener = capture_key_listener(m_state, m_poster);
  m_watch = std::make_shared<KeyWatch>(listener, needs_raw_keys(slots));
  try {
    m_supervisor = std::make_unique<KeyWatchSupervisor>(m_watch);
  } catch (const std::system_error&) {
    // Without the watch thread the raw keys are unavailable; the portal may
    // still carry the chords.
    (*listener)(KeyWatchEvent{KeyWatchStatus{KeyWatchStatus::could_not_start}});
  }
  m_portal = std::make_unique<PortalCaptureKeys>(m_state, m_poster);
  m_portal->bind_portal_shortcuts(slots);
}

KeyHub::~KeyHub() {
  m_supervisor.reset();
  key_watch_shut_down(*m_watch);
  m_portal.reset();
}

void KeyHub::refresh(const keys::CaptureSlots& slots, bool hold_to_dictate) {
  refresh_capture_keys(*m_state, *m_watch, slots, hold_to_dictate);
  m_portal->bind_portal_shortcuts(slots);
}

void KeyHub::release_holds() {
  release_capture_holds(*m_state);
}

void KeyHub::set_voice_active(bool active) {
  std::lock_guard lock(m_state->mutex);
  m_state->voice_active = active;
}

}  // namespace kiv::os
