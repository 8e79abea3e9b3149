#pragma once
// The portal half of the global shortcut service: the thread
// "oskel-shortcuts-portal" owns a bus connection, binds and unbinds one
// shortcut per portal session on command, and turns the portal's Activated
// and Deactivated signals and the end of a session (from the portal's bus
// name only, and only for the session the id was bound in) into calls of
// the callbacks.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/channel.h"
#include "oskel-platform/shortcut_error.h"

namespace oskel {

// Called on the portal thread with the id and the activation token, if any.
using ActivationCallback =
    std::shared_ptr<const std::function<void(ShortcutId, std::optional<std::string>)>>;

enum class ShortcutEdge : std::uint8_t {
  pressed,         // Activated
  released,        // Deactivated
  session_closed,  // the portal ended the shortcut's session: no release will come
};
// One edge of a shortcut. The timestamp is the portal's own (milliseconds on
// a clock of its choosing), so only differences between edges mean anything.
struct ShortcutSignal {
  ShortcutEdge edge = ShortcutEdge::pressed;
  std::optional<std::uint64_t> timestamp_ms;
  std::optional<std::string> token;  // pressed only
};
// Called on the portal thread. When given, it hears every edge, presses
// included, and the activation callback is left alone.
using SignalCallback = std::shared_ptr<const std::function<void(ShortcutId, ShortcutSignal)>>;

// The chord as the portal sees it: its canonical text (for the shortcut's
// description) and its trigger text.
struct PortalChord {
  std::string canonical;
  std::string trigger;
};

class PortalShortcutBackend {
 public:
  // Blocks until the setup is over (at most 5 s): no portal, or one without
  // the GlobalShortcuts interface, is Unsupported.
  static std::expected<std::unique_ptr<PortalShortcutBackend>, ShortcutError> start(
      ActivationCallback on_activated, SignalCallback on_signal = nullptr);
  // Closes the command channel and waits for the thread, which closes every
  // open session first (at most 5 s each).
  ~PortalShortcutBackend();

  std::expected<void, ShortcutError> register_chord(ShortcutId id, const PortalChord& chord);
  std::expected<void, ShortcutError> unregister(ShortcutId id);

  struct Command;
  struct Shared;

 private:
  PortalShortcutBackend(std::optional<kiv::Sender<Command>> commands,
                        std::shared_ptr<Shared> shared, std::thread thread);
  std::expected<void, ShortcutError> send(Command command,
                                          kiv::Receiver<std::expected<void, ShortcutError>> reply);

  std::optional<kiv::Sender<Command>> m_commands;
  std::shared_ptr<Shared> m_shared;
  std::thread m_thread;
};

}  // namespace oskel
