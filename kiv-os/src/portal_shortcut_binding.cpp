#include "kiv-os/portal_shortcut_binding.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "kiv-os/display_session.h"
#include "oskel-platform/shortcut_service.h"
#include "oskel/key_chord.h"

namespace kiv::os {

std::vector<PortalShortcutEntry> portal_shortcut_list(const keys::CaptureSlots& slots) {
  constexpr keys::CaptureSlot kOrder[] = {keys::kCaptureSlot,  keys::kNoteSlot,  keys::kDrawSlot,
                                          keys::kAnnotateSlot, keys::kVoiceSlot, keys::kDictateSlot,
                                          keys::kEditSlot};
  std::vector<PortalShortcutEntry> list;
  for (keys::CaptureSlot slot : kOrder) {
    const keys::ChordList& chords = slots[slot];
    if (chords.size() != 1) continue;
    const auto steps = keys::capture_key_steps(chords);
    if (!steps || steps->size() != 1) continue;
    const auto* key = std::get_if<keys::KeyStep>(&steps->front());
    if (!key) continue;
    if (std::any_of(list.begin(), list.end(),
                    [&](const PortalShortcutEntry& entry) { return entry.text == chords[0]; }))
      continue;
    list.push_back({chords[0], key->key_code, key->modifier_flags});
  }
  return list;
}

void portal_shortcut_fired(const std::shared_ptr<CaptureKeyState>& state,
                           const LaunchPoster& poster, std::uint64_t flags,
                           std::uint16_t key_code) {
  on_capture_key(state, poster, {flags, key_code, keys::CaptureKeyKind::key_down});
  on_capture_key(state, poster, {flags, key_code, keys::CaptureKeyKind::key_up});
}

namespace {

// When the release happened on our clock: the press as we heard it plus
// the time between the two by the portal's timestamps, when both carry one
// (delivery may have lagged either); else when we heard it.
keys::Instant released_at(const PortalPress& press, std::optional<std::uint64_t> stamp_ms,
                          keys::Instant now) {
  if (!press.stamp_ms || !stamp_ms || *stamp_ms < *press.stamp_ms) return now;
  constexpr std::uint64_t kDay = 86'400'000;  // beyond any hold; keeps the sum in range
  return press.at + std::chrono::milliseconds(std::min(*stamp_ms - *press.stamp_ms, kDay));
}

// The release may never come (focus moved, the compositor restarted): the
// microphone must not stay open past a take's own limit. One timer at a
// time, for the oldest press still open.
void arm_hold_cap(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                  keys::Instant deadline) {
  state->start_timer(deadline, [state, poster, deadline] {
    std::vector<keys::CaptureKeyEvent> ended;
    std::optional<keys::Instant> next;
    {
      std::lock_guard lock(state->mutex);
      PortalHoldState& portal = state->portal;
      std::erase_if(portal.open, [&](const PortalPress& open) {
        if (open.at + state->hold_limit > deadline) return false;
        ended.push_back({open.flags, open.key_code, keys::CaptureKeyKind::key_up});
        return true;
      });
      for (const PortalPress& open : portal.open)
        if (!next || open.at + state->hold_limit < *next) next = open.at + state->hold_limit;
      portal.cap_armed = next.has_value();
    }
    for (const keys::CaptureKeyEvent& up : ended) on_capture_key(state, poster, up, deadline);
    if (next) arm_hold_cap(state, poster, *next);
  });
}

}  // namespace

void portal_shortcut_edge(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                          std::uint64_t flags, std::uint16_t key_code, PortalEdge edge,
                          keys::Instant now) {
  if (edge.kind == PortalEdgeKind::pressed) {
    std::uint64_t serial = 0;
    std::chrono::milliseconds limit{};
    bool arm = false;
    {
      std::lock_guard lock(state->mutex);
      PortalHoldState& portal = state->portal;
      if (portal.releases_heard) {
        serial = ++portal.presses;
        std::erase_if(portal.open, [&](const PortalPress& open) {
          return open.key_code == key_code && open.flags == flags;
        });
        portal.open.push_back({key_code, flags, serial, edge.stamp_ms, now});
        limit = state->hold_limit;
        arm = !std::exchange(portal.cap_armed, true);
      }
    }
    if (serial == 0) {
      portal_shortcut_fired(state, poster, flags, key_code);
      return;
    }
    on_capture_key(state, poster, {flags, key_code, keys::CaptureKeyKind::key_down}, now);
    if (arm) arm_hold_cap(state, poster, now + limit);
    return;
  }
  keys::Instant at = now;
  {
    std::lock_guard lock(state->mutex);
    PortalHoldState& portal = state->portal;
    if (edge.kind == PortalEdgeKind::released) portal.releases_heard = true;
    const auto press = std::find_if(
        portal.open.begin(), portal.open.end(),
        [&](const PortalPress& open) { return open.key_code == key_code && open.flags == flags; });
    // No press open: it was heard as a tap, or its hold ended already.
    if (press == portal.open.end()) return;
    if (edge.kind == PortalEdgeKind::released) at = released_at(*press, edge.stamp_ms, now);
    portal.open.erase(press);
  }
  const keys::CaptureKeyEvent release{flags, key_code, keys::CaptureKeyKind::key_up};
  if (edge.kind == PortalEdgeKind::session_closed) {
    end_lost_capture_press(state, poster, release, at);
  } else {
    on_capture_key(state, poster, release, at);
  }
}

void bind_portal_shortcuts(KeyHub& hub, std::shared_ptr<oskel::ShortcutService> service,
                           const keys::CaptureSlots& slots) {
  if (!is_wayland_session() || !service) return;
  hub.start_portal_pass([list = portal_shortcut_list(slots), &hub, service = std::move(service)] {
    portal_shortcuts_thread(list, hub, *service);
  });
}

void portal_shortcuts_thread(const std::vector<PortalShortcutEntry>& list, KeyHub& hub,
                             oskel::ShortcutService& service) {
  std::size_t bound = 0;
  {
    std::lock_guard lock(hub.portal_lock());
    std::vector<std::uint32_t>& ids = hub.portal_ids();
    // An id the service no longer knows is gone anyway; the result does not
    // change what this pass binds.
    for (std::uint32_t id : std::exchange(ids, {})) (void)service.unregister(id);
    for (const PortalShortcutEntry& entry : list) {
      auto chord = oskel::parse_key_name(entry.text);
      if (!chord) continue;
      auto fired = std::make_shared<
          const std::function<void(const std::optional<std::string>&, oskel::WindowRequests*)>>(
          [state = hub.state(), poster = hub.poster(), flags = entry.flags,
           key_code = entry.key_code](const std::optional<std::string>&, oskel::WindowRequests*) {
            portal_shortcut_fired(state, poster, flags, key_code);
          });
      auto edges = std::make_shared<const std::function<void(const oskel::ShortcutSignal&)>>(
          [state = hub.state(), poster = hub.poster(), flags = entry.flags,
           key_code = entry.key_code](const oskel::ShortcutSignal& signal) {
            PortalEdgeKind kind = PortalEdgeKind::pressed;
            if (signal.edge == oskel::ShortcutEdge::released) kind = PortalEdgeKind::released;
            if (signal.edge == oskel::ShortcutEdge::session_closed)
              kind = PortalEdgeKind::session_closed;
            portal_shortcut_edge(state, poster, flags, key_code, {kind, signal.timestamp_ms},
                                 std::chrono::steady_clock::now());
          });
      auto registered = service.register_shortcut(*chord, std::move(fired), std::move(edges));
      if (registered) {
        ids.push_back(*registered);
      } else {
        std::fprintf(stderr, "kiv: the shortcut portal didn't take %s: %s\n", entry.text.c_str(),
                     oskel::shortcut_error_display(registered.error()).c_str());
      }
    }
    bound = ids.size();
  }
  {
    std::lock_guard lock(hub.state()->mutex);
    hub.state()->portal_bound = bound > 0;
  }
  if (bound > 0) (*hub.poster())(LaunchCommand{LaunchKind::key_status, 0});
}

}  // namespace kiv::os
