#include "kiv-os/key_hub.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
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
}

KeyHub::~KeyHub() {
  std::vector<Pass> passes;
  {
    std::lock_guard lock(m_passes_mutex);
    passes = std::move(m_passes);
  }
  for (Pass& pass : passes) pass.thread.join();
  m_supervisor.reset();
  key_watch_shut_down(*m_watch);
}

void KeyHub::refresh(const keys::CaptureSlots& slots, bool hold_to_dictate) {
  for (LaunchCommand discard : refresh_capture_keys(*m_state, *m_watch, slots, hold_to_dictate))
    (*m_poster)(discard);
}

void KeyHub::release_holds() {
  for (LaunchCommand discard : release_capture_holds(*m_state)) (*m_poster)(discard);
}

void KeyHub::set_voice_active(bool active) {
  std::lock_guard lock(m_state->mutex);
  m_state->voice_active = active;
}

void KeyHub::start_portal_pass(std::function<void()> pass) {
  std::lock_guard lock(m_passes_mutex);
  // Passes that have ended are let go here, so a long run of settings
  // changes does not pile up threads.
  std::erase_if(m_passes, [](Pass& old) {
    if (!old.done->load()) return false;
    old.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    m_passes.push_back({std::thread([pass = std::move(pass), done] {
                          pass();
                          done->store(true);
                        }),
                        done});
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

}  // namespace kiv::os
