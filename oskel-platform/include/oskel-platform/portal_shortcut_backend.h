#pragma once
// The portal half of the global shortcut service: the thread
// "oskel-shortcuts-portal" owns a bus connection, binds and unbinds one
// shortcut per portal session on command, and turns the portal's Activated
// signals (from the portal's bus name only, and only for the session the id
// was bound in) into calls of the activation callback.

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
// Called on the portal thread when the portal reports the shortcut released
// (its Deactivated signal), heard under the same rules as activations.
using DeactivationCallback = std::shared_ptr<const std::function<void(ShortcutId)>>;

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
      ActivationCallback on_activated, DeactivationCallback on_deactivated = nullptr);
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
