#pragma once
// The capture chords on Wayland, where no application may watch global
// keys: each chord that is one key with its modifiers is bound through the
// desktop portal's GlobalShortcuts, and an activation becomes a press of
// that key for the capture-key router. Until the portal has been seen to
// report a release (Deactivated), an activation is a whole tap, so a hold
// chord toggles; from then on an activation is the press and Deactivated
// its release, and holding works as on X11.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kiv-keys/capture_slots.h"
#include "kiv-os/capture_key_router.h"

namespace oskel {
class PortalShortcutBackend;
}

namespace kiv::os {

struct PortalShortcutEntry {
  std::string text;  // "Control+Option+V"
  std::uint16_t key_code = 0;
  std::uint64_t flags = 0;
  bool operator==(const PortalShortcutEntry&) const = default;
};

// The chords the portal can carry, in the order capture, note, draw,
// annotate, voice, dictate, voice edit: one keyed chord per slot, each text
// once.
std::vector<PortalShortcutEntry> portal_shortcut_list(const keys::CaptureSlots& slots);

// An activation and a release of a bound entry, for the router.
void portal_shortcut_fired(const std::shared_ptr<CaptureKeyState>& state,
                           const LaunchPoster& poster, const PortalShortcutEntry& entry);
void portal_shortcut_released(const std::shared_ptr<CaptureKeyState>& state,
                              const LaunchPoster& poster, const PortalShortcutEntry& entry);

class PortalCaptureKeys {
 public:
  PortalCaptureKeys(std::shared_ptr<CaptureKeyState> state, LaunchPoster poster);
  // Waits for binding passes still running, then closes the portal sessions.
  ~PortalCaptureKeys();
  PortalCaptureKeys(const PortalCaptureKeys&) = delete;
  PortalCaptureKeys& operator=(const PortalCaptureKeys&) = delete;

  // On Wayland: unbinds what the last pass bound and binds the slots' chords
  // on a thread of its own; returns at once. Elsewhere nothing.
  void bind_portal_shortcuts(const keys::CaptureSlots& slots);

  struct Bound {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, PortalShortcutEntry> entries;
  };

 private:
  void binding_pass(std::vector<PortalShortcutEntry> list);

  std::shared_ptr<CaptureKeyState> m_state;
  LaunchPoster m_poster;
  std::shared_ptr<Bound> m_bound = std::make_shared<Bound>();
  std::mutex m_hub;  // held for a whole pass, so two passes never interleave
  std::unique_ptr<oskel::PortalShortcutBackend> m_backend;
  std::uint32_t m_next_id = 1;
  std::mutex m_threads_mutex;
  std::vector<std::thread> m_threads;
};

}  // namespace kiv::os
