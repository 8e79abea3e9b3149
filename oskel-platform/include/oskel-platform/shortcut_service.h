#pragma once
// The global shortcut service: the application registers a chord with a
// callback from any thread; once the app runner has attached the service,
// each registration is bound through one backend (the desktop portal on
// Wayland, key grabs on X11) whose thread reports presses, and the press
// runs the callback on the UI thread. Headless runs attach without a
// backend: registrations are only recorded, and scripted presses
// (`dispatch_shortcut_press`) take the same road as real ones.
//
// A chord bound anywhere in the process is refused to every other
// registration. Registration ids come from one process-wide counter and are
// never reused.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "oskel-platform/portal_shortcut_backend.h"
#include "oskel-platform/shortcut_error.h"
#include "oskel/key_chord.h"

namespace oskel {

// The runner's record of what a call asks of its window (oskel-runtime).
struct WindowRequests;

// Runs on the UI thread with the press's activation token, if any, and the
// runner's request record of the call, whose `activation_token` holds the
// same token while the callback runs. Runs without windows give no record.
using ShortcutCallback = std::shared_ptr<
    const std::function<void(const std::optional<std::string>& token, WindowRequests* requests)>>;
// Work for the UI thread: the runner runs `run` with the request record of
// the call and puts `activation_token` into the record's member of that name
// for the call's duration, never longer. A press also names its
// registration, so a runner may instead look the registration up when the
// work runs (`deliver_press`), and a press after an unregister finds none.
struct UiWork {
  std::optional<std::string> activation_token;
  std::function<void(WindowRequests* requests)> run;
  std::optional<ShortcutId> registration = std::nullopt;
};
// How the runner gets work onto the UI thread: queue it, then wake the event
// loop. Must not run the work on the calling thread.
using UiPoster = std::shared_ptr<const std::function<void(UiWork)>>;
using ShortcutWaker = std::shared_ptr<const std::function<void()>>;
// Runs on the UI thread with each edge of the shortcut: presses from every
// backend (timed only by the portal), releases and session ends from the
// portal alone.
using ShortcutEdgeCallback = std::shared_ptr<const std::function<void(const ShortcutSignal&)>>;

// One backend's half of the service; both calls block until it answers.
class ShortcutBackend {
 public:
  virtual ~ShortcutBackend() = default;
  virtual std::expected<void, ShortcutError> register_chord(ShortcutId id, KeyChord chord) = 0;
  virtual std::expected<void, ShortcutError> unregister(ShortcutId id) = 0;
};

// The portal backend when `use_portal`, else the X11 one.
std::expected<std::unique_ptr<ShortcutBackend>, ShortcutError> start_shortcut_backend(
    bool use_portal, ActivationCallback activation, SignalCallback signal = nullptr);

// What a chord needs: Ctrl, Alt or Super, unless it is a function key.
std::expected<void, ShortcutError> check_shortcut_modifiers(KeyChord chord);

class ShortcutService;

// Keeps the service attached; dropping it detaches (the backend stops, the
// callbacks go).
class ShortcutAttachment {
 public:
  explicit ShortcutAttachment(ShortcutService& service) : m_service(&service) {}
  ShortcutAttachment(ShortcutAttachment&& other) noexcept
      : m_service(std::exchange(other.m_service, nullptr)) {}
  ShortcutAttachment& operator=(ShortcutAttachment&&) = delete;
  ~ShortcutAttachment();

 private:
  ShortcutService* m_service;
};

class ShortcutService {
 public:
  explicit ShortcutService(bool accept_any_chord = false);
  ~ShortcutService();
  ShortcutService(const ShortcutService&) = delete;
  ShortcutService& operator=(const ShortcutService&) = delete;

  // Chords to register at the next attach, or the error their parse gave.
  void add_pending(std::expected<KeyChord, ShortcutError> chord, ShortcutCallback callback);
  // Failures of pending registrations at attach, in order.
  std::vector<ShortcutError> errors() const;

  // On the runner's thread before the app runs.
  [[nodiscard]] ShortcutAttachment attach(UiPoster post, ShortcutWaker waker, bool headless,
                                          bool use_portal);

  // With `edges`, the registration hears its presses through them instead
  // of `callback`.
  std::expected<ShortcutId, ShortcutError> register_shortcut(KeyChord chord,
                                                             ShortcutCallback callback,
                                                             ShortcutEdgeCallback edges = nullptr);
  std::expected<void, ShortcutError> unregister(ShortcutId id);
  // Runs a press of registration `id` on the UI thread; nothing when it is
  // not registered (any more).
  void deliver_press(ShortcutId id, const std::optional<std::string>& token,
                     WindowRequests* requests) const;
  // Presses the chord as the user would.
  std::expected<void, ShortcutError> dispatch_shortcut_press(KeyChord chord);

  // Whether a backend thread runs now, for tests.
  bool backend_running() const;

  struct Registrar;
  struct Callbacks;

 private:
  friend class ShortcutAttachment;
  void detach();
  std::shared_ptr<Registrar> attached_registrar(ShortcutWaker& waker) const;

  bool m_accept_any_chord = false;
  std::shared_ptr<Callbacks> m_callbacks;
  mutable std::mutex m_link;  // waker, attached
  ShortcutWaker m_waker;
  bool m_attached = false;
  mutable std::mutex m_registrar_mutex;
  std::shared_ptr<Registrar> m_registrar;
  mutable std::mutex m_pending_mutex;
  std::vector<std::pair<std::expected<KeyChord, ShortcutError>, ShortcutCallback>> m_pending;
  std::vector<ShortcutError> m_errors;
};

}  // namespace oskel
