#pragma once
// The capture chords on Wayland, where no application may watch global
// keys: each chord that is one key with its modifiers is registered with
// the framework's global shortcut service (whose desktop back end there is
// the GlobalShortcuts portal). Until the portal has sent a release in this
// session, an activation is a press and at once a release of the key for
// the capture-key router (a tap: some portals never report releases); after
// that, activation and release are the key's press and release, timed by
// the portal's own timestamps, so holding a chord holds. A hold whose
// release never comes ends when the portal closes the shortcut's session,
// and at the latest after the state's hold limit.

#include <cstdint>
#include <memory>
#include <optional>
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

enum class PortalEdgeKind : std::uint8_t { pressed, released, session_closed };
struct PortalEdge {
  PortalEdgeKind kind = PortalEdgeKind::pressed;
  std::optional<std::uint64_t> stamp_ms;  // the portal's clock
};

// One edge of a bound chord, heard at `now`; see the top of the file.
void portal_shortcut_edge(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                          std::uint64_t flags, std::uint16_t key_code, PortalEdge edge,
                          keys::Instant now);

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
