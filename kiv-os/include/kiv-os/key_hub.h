#pragma once
// Everything the global capture keys need, started once with the
// application: the shared capture-key state, the X11 raw key watch with its
// supervising thread, and what the portal shortcut passes share (the ids
// they bound, their threads). Launch commands reach the application through
// its poster.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kiv-keys/capture_slots.h"
#include "kiv-os/capture_key_router.h"
#include "kiv-os/key_watch.h"

namespace kiv::os {

class KeyHub {
 public:
  // Builds the state from the capture slots and the hold-key setting and
  // starts "kiv-capture-poll".
  KeyHub(const keys::CaptureSlots& slots, bool hold_to_dictate, LaunchPoster poster);
  // Waits for the portal binding passes still running, then stops the key
  // watch.
  ~KeyHub();
  KeyHub(const KeyHub&) = delete;
  KeyHub& operator=(const KeyHub&) = delete;

  // After the capture settings changed. Both this and `release_holds`
  // post the discard of each press they forget before its hold was
  // confirmed.
  void refresh(const keys::CaptureSlots& slots, bool hold_to_dictate);
  void release_holds();
  // A voice capture started by a key runs: Escape cancels it.
  void set_voice_active(bool active);

  const std::shared_ptr<CaptureKeyState>& state() const { return m_state; }
  const LaunchPoster& poster() const { return m_poster; }

  // The shortcut ids the last portal pass bound. The lock is held for a
  // whole pass, so two passes never interleave.
  std::mutex& portal_lock() { return m_portal_mutex; }
  std::vector<std::uint32_t>& portal_ids() { return m_portal_ids; }
  // Runs one portal pass on a thread of its own, waited for by the
  // destructor. A thread that cannot start ends the program.
  void start_portal_pass(std::function<void()> pass);

 private:
  struct Pass {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  std::shared_ptr<CaptureKeyState> m_state;
  LaunchPoster m_poster;
  std::shared_ptr<KeyWatch> m_watch;
  std::unique_ptr<KeyWatchSupervisor> m_supervisor;
  std::mutex m_portal_mutex;
  std::vector<std::uint32_t> m_portal_ids;
  std::mutex m_passes_mutex;
  std::vector<Pass> m_passes;
};

}  // namespace kiv::os
