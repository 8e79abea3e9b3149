#pragma once
// Global shortcuts on X11: each chord becomes passive key grabs on the root
// window of every screen (with and without Caps Lock and Num Lock), and the
// thread "oskel-shortcuts-x11" turns presses of a grabbed chord into calls
// of the activation callback. Auto-repeat twins and keys still held never
// fire again. A chord names a key by its place on the keyboard, as the
// program's own key watch does: "ctrl+q" is the key where US keyboards have
// Q, whatever the layout prints on it.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/unique_fd.h"
#include "oskel-platform/portal_shortcut_backend.h"
#include "oskel-platform/shortcut_error.h"
#include "oskel/key_chord.h"

namespace kiv::window {
class XcbConnection;
}

namespace oskel {

struct X11KeyGrab {
  std::uint32_t window = 0;
  std::uint16_t modifiers = 0;  // X core modifier bits
  std::uint8_t key_code = 0;
  bool operator==(const X11KeyGrab&) const = default;
};

class X11ShortcutBackend {
 public:
  // Unsupported without an X server.
  static std::expected<std::unique_ptr<X11ShortcutBackend>, ShortcutError> start(
      ActivationCallback on_activated);
  // Stops and joins the thread; the server drops the grabs with the connection.
  ~X11ShortcutBackend();
  X11ShortcutBackend(const X11ShortcutBackend&) = delete;
  X11ShortcutBackend& operator=(const X11ShortcutBackend&) = delete;

  std::expected<void, ShortcutError> register_chord(ShortcutId id, KeyChord chord);
  std::expected<void, ShortcutError> unregister(ShortcutId id);

  // The grabs made for an id, for tests.
  std::vector<X11KeyGrab> grabs(ShortcutId id) const;

  struct Registrations {
    mutable std::mutex mutex;
    std::unordered_map<ShortcutId, std::vector<X11KeyGrab>> grabs;
  };

 private:
  X11ShortcutBackend(std::shared_ptr<kiv::window::XcbConnection> connection,
                     std::shared_ptr<Registrations> registrations, kiv::UniqueFd control,
                     std::thread thread);
  std::expected<std::uint8_t, ShortcutError> x_key_code(KeyChord chord, std::uint16_t& numlock);

  std::shared_ptr<kiv::window::XcbConnection> m_connection;
  std::shared_ptr<Registrations> m_registrations;
  kiv::UniqueFd m_control;
  std::thread m_thread;
};

}  // namespace oskel
