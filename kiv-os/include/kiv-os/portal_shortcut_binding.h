#pragma once
// The capture chords on Wayland, where no application may watch global
// keys: each chord that is one key with its modifiers is registered with
// the framework's global shortcut service (whose desktop back end there is
// the GlobalShortcuts portal), and an activation becomes a press and a
// release of that key for the capture-key router. A portal activation is
// therefore always a tap; holding a chord needs the raw key watch.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kiv-keys/capture_slots.h"
#include "kiv-os/capture_key_router.h"
#include "kiv-os/key_hub.h"

namespace oskel {
class ShortcutService;
}

namespace kiv::os {

struct PortalShortcutEntry {
  std::string text;  // "Control+Option+V"
  std::uint16_t key_code = 0;
  std::uint64_t flags = 0;
  bool operator==(const PortalShortcutEntry&) const = default;
};

// The chords the portal can carry, in the order capture, note, draw,
// annotate, voice, dictate, voice edit: a slot counts when it holds one
// chord of one regular key with its modifiers; each text is taken once.
std::vector<PortalShortcutEntry> portal_shortcut_list(const keys::CaptureSlots& slots);

// An activation of a bound chord: its press, then its release.
void portal_shortcut_fired(const std::shared_ptr<CaptureKeyState>& state,
                           const LaunchPoster& poster, std::uint64_t flags, std::uint16_t key_code);

// On Wayland: a pass on a thread of the hub's that unbinds what the last
// pass bound and binds the slots' chords; returns at once. Elsewhere
// nothing.
void bind_portal_shortcuts(KeyHub& hub, std::shared_ptr<oskel::ShortcutService> service,
                           const keys::CaptureSlots& slots);

// One pass, on the calling thread: the old ids unbound, each entry bound
// (a refusal is one line on standard error), `portal_bound` set to whether
// any is, and the key status "live" posted when one is.
void portal_shortcuts_thread(const std::vector<PortalShortcutEntry>& list, KeyHub& hub,
                             oskel::ShortcutService& service);

}  // namespace kiv::os
