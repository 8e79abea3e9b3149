#include "kiv-os/portal_capture_keys.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "kiv-os/display_session.h"
#include "oskel-platform/portal_shortcut_backend.h"
#include "oskel/key_chord.h"

namespace kiv::os {
namespace {

using keys::CaptureKeyEvent;
using keys::CaptureKeyKind;

CaptureKeyEvent key_event(const PortalShortcutEntry& entry, CaptureKeyKind kind) {
  return CaptureKeyEvent{entry.flags, entry.key_code, kind};
}

}  // namespace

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
                           const LaunchPoster& poster, const PortalShortcutEntry& entry) {
  bool releases_come = false;
  {
    std::lock_guard lock(state->mutex);
    releases_come = state->portal_releases_seen;
  }
  on_capture_key(state, poster, key_event(entry, CaptureKeyKind::key_down));
  if (!releases_come) on_capture_key(state, poster, key_event(entry, CaptureKeyKind::key_up));
}

void portal_shortcut_released(const std::shared_ptr<CaptureKeyState>& state,
                              const LaunchPoster& poster, const PortalShortcutEntry& entry) {
  {
    std::lock_guard lock(state->mutex);
    state->portal_releases_seen = true;
  }
  on_capture_key(state, poster, key_event(entry, CaptureKeyKind::key_up));
}

PortalCaptureKeys::PortalCaptureKeys(std::shared_ptr<CaptureKeyState> state, LaunchPoster poster)
    : m_state(std::move(state)), m_poster(std::move(poster)) {}

PortalCaptureKeys::~PortalCaptureKeys() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(m_threads_mutex);
    threads = std::move(m_threads);
  }
  for (std::thread& thread : threads) thread.join();
  std::lock_guard hub(m_hub);
  m_backend.reset();
}

void PortalCaptureKeys::bind_portal_shortcuts(const keys::CaptureSlots& slots) {
  if (!is_wayland_session()) return;
  std::lock_guard lock(m_threads_mutex);
  m_threads.emplace_back(
      [this, list = portal_shortcut_list(slots)]() mutable { binding_pass(std::move(list)); });
}

void PortalCaptureKeys::binding_pass(std::vector<PortalShortcutEntry> list) {
  std::size_t bound = 0;
  {
    std::lock_guard hub(m_hub);
    std::vector<std::uint32_t> old;
    {
      std::lock_guard lock(m_bound->mutex);
      for (const auto& [id, entry] : m_bound->entries) old.push_back(id);
    }
    for (std::uint32_t id : old) {
      if (m_backend && !m_backend->unregister(id)) continue;
      std::lock_guard lock(m_bound->mutex);
      m_bound->entries.erase(id);
    }
    if (!m_backend && !list.empty()) {
      auto find = [bound = m_bound](std::uint32_t id) -> std::optional<PortalShortcutEntry> {
        std::lock_guard lock(bound->mutex);
        auto found = bound->entries.find(id);
        if (found == bound->entries.end()) return std::nullopt;
        return found->second;
      };
      auto activated = std::make_shared<
          const std::function<void(oskel::ShortcutId, std::optional<std::string>)>>(
          [state = m_state, poster = m_poster, find](oskel::ShortcutId id,
                                                     std::optional<std::string>) {
            if (auto entry = find(id)) portal_shortcut_fired(state, poster, *entry);
          });
      auto deactivated = std::make_shared<const std::function<void(oskel::ShortcutId)>>(
          [state = m_state, poster = m_poster, find](oskel::ShortcutId id) {
            if (auto entry = find(id)) portal_shortcut_released(state, poster, *entry);
          });
      auto started = oskel::PortalShortcutBackend::start(activated, deactivated);
      if (started) {
        m_backend = std::move(*started);
      } else {
        for (const PortalShortcutEntry& entry : list)
          std::fprintf(stderr, "kiv: the shortcut portal didn't take %s: %s\n", entry.text.c_str(),
                       oskel::shortcut_error_display(started.error()).c_str());
        list.clear();
      }
    }
    for (const PortalShortcutEntry& entry : list) {
      auto chord = oskel::parse_key_name(entry.text);
      if (!chord) continue;
      const std::uint32_t id = m_next_id++;
      {
        // Known before the bind, so an activation right after it finds its entry.
        std::lock_guard lock(m_bound->mutex);
        m_bound->entries[id] = entry;
      }
      auto registered = m_backend->register_chord(
          id,
          oskel::PortalChord{oskel::format_key_chord(*chord), oskel::portal_trigger_text(*chord)});
      if (!registered) {
        std::fprintf(stderr, "kiv: the shortcut portal didn't take %s: %s\n", entry.text.c_str(),
                     oskel::shortcut_error_display(registered.error()).c_str());
        std::lock_guard lock(m_bound->mutex);
        m_bound->entries.erase(id);
      }
    }
    std::lock_guard lock(m_bound->mutex);
    bound = m_bound->entries.size();
  }
  {
    std::lock_guard lock(m_state->mutex);
    m_state->portal_bound = bound > 0;
  }
  if (bound > 0) (*m_poster)(LaunchCommand{LaunchKind::key_status, 0});
}

}  // namespace kiv::os
