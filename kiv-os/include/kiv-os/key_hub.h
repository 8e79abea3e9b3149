#pragma once
// Everything the global capture keys need, started once with the
// application: the shared capture-key state, the X11 raw key watch with its
// supervising thread, and on Wayland the portal shortcuts. Launch commands
// reach the application through its poster.

#include <memory>

#include "kiv-keys/capture_slots.h"
#include "kiv-os/capture_key_router.h"
#include "kiv-os/key_watch.h"
#include "kiv-os/portal_capture_keys.h"

namespace kiv::os {

class KeyHub {
 public:
  // Builds the state from the capture slots and the hold-key setting, starts
  // "kiv-capture-poll" and binds the portal shortcuts (Wayland only).
  KeyHub(const keys::CaptureSlots& slots, bool hold_to_dictate, LaunchPoster poster);
  // Stops the key watch and closes the portal sessions.
  ~KeyHub();
  KeyHub(const KeyHub&) = delete;
  KeyHub& operator=(const KeyHub&) = delete;

  // After the capture settings changed.
  void refresh(const keys::CaptureSlots& slots, bool hold_to_dictate);
  void release_holds();
  // A voice capture started by a key runs: Escape cancels it.
  void set_voice_active(bool active);

  const std::shared_ptr<CaptureKeyState>& state() const { return m_state; }

 private:
  std::shared_ptr<CaptureKeyState> m_state;
  LaunchPoster m_poster;
  std::shared_ptr<KeyWatch> m_watch;
  std::unique_ptr<KeyWatchSupervisor> m_supervisor;
  std::unique_ptr<PortalCaptureKeys> m_portal;
};

}  // namespace kiv::os
