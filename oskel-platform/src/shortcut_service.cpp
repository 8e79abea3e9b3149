/*
 * Registers global key chords with a desktop backend and routes each press to the callback of its
 * registration. A registration takes a process-wide id, puts its callbacks in the Callbacks table
 * and has the current attachment's Registrar bind the chord, which starts the X11 or portal
 * backend when none runs yet. Backend events are posted as UiWork, and the callback is looked up
 * only when that work runs, so an id erased meanwhile finds nothing. Chords added before attach
 * wait in a pending list that attach drains; detach drops the backend, the registrations and the
 * callbacks.
 */
#include "oskel-platform/shortcut_service.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "oskel-platform/x11_shortcut_backend.h"

namespace oskel {
namespace {

std::atomic<ShortcutId> g_next_shortcut_id{1};

// Every chord a backend has accepted in this process, by registration.
std::mutex g_registered_mutex;
// Guarded by g_registered_mutex and shared by all services, so a chord bound through one is
// refused to another. Headless registrations don't enter it.
std::vector<std::pair<ShortcutId, KeyChord>> g_registered_chords;

std::optional<ShortcutId> next_shortcut_id() {
  ShortcutId value = g_next_shortcut_id.load();
  // A failed exchange reloads value, so the loop retries with the current counter. The counter
  // stops at 0xFFFFFFFF, which is not handed out itself, so ids never wrap and none is used twice
  // in a process.
  while (value != 0xFFFFFFFFu) {
    if (g_next_shortcut_id.compare_exchange_weak(value, value + 1)) return value;
  }
  return std::nullopt;
}

ShortcutError error(ShortcutErrorKind kind, std::string text = {}) {
  return ShortcutError{kind, std::move(text)};
}

class X11Backend final : public ShortcutBackend {
 public:
  explicit X11Backend(std::unique_ptr<X11ShortcutBackend> backend)
      : m_backend(std::move(backend)) {}
  std::expected<void, ShortcutError> register_chord(ShortcutId id, KeyChord chord) override {
    return m_backend->register_chord(id, chord);
  }
  std::expected<void, ShortcutError> unregister(ShortcutId id) override {
    return m_backend->unregister(id);
  }

 private:
  std::unique_ptr<X11ShortcutBackend> m_backend;
};

class PortalBackend final : public ShortcutBackend {
 public:
  explicit PortalBackend(std::unique_ptr<PortalShortcutBackend> backend)
      : m_backend(std::move(backend)) {}
  std::expected<void, ShortcutError> register_chord(ShortcutId id, KeyChord chord) override {
    return m_backend->register_chord(
        id, PortalChord{format_key_chord(chord), portal_trigger_text(chord)});
  }
  std::expected<void, ShortcutError> unregister(ShortcutId id) override {
    return m_backend->unregister(id);
  }

 private:
  std::unique_ptr<PortalShortcutBackend> m_backend;
};

void print_error(const ShortcutError& failure) {
  std::fprintf(stderr, "oskel: %s\n", shortcut_error_display(failure).c_str());
}

}  // namespace

// The service owns this table and posted work holds it weakly, so work that outlives the service
// finds no table. The mutex guards both maps.
struct ShortcutService::Callbacks {
  std::mutex mutex;
  std::unordered_map<ShortcutId, ShortcutCallback> map;
  std::unordered_map<ShortcutId, ShortcutEdgeCallback> edges;

  void erase(ShortcutId id) {
    std::lock_guard lock(mutex);
    map.erase(id);
    edges.erase(id);
  }

  // On the UI thread: the edge to the registration's edge callback, or a
  // press to its plain callback.
  void deliver(ShortcutId id, const ShortcutSignal& signal, WindowRequests* requests) {
    // The handles are copied under the lock and called after it is released. A callback may
    // register or unregister a shortcut, which takes this same mutex and would deadlock if it were
    // still held.
    ShortcutCallback callback;
    ShortcutEdgeCallback edge;
    {
      std::lock_guard lock(mutex);
      if (auto found = edges.find(id); found != edges.end()) edge = found->second;
      if (auto found = map.find(id); found != map.end()) callback = found->second;
    }
    // An edge callback replaces the plain one when an id has both. With a plain callback alone, a
    // release is dropped.
    if (edge)
      (*edge)(signal);
    else if (callback && signal.edge == ShortcutEdge::pressed)
      (*callback)(signal.token, requests);
  }
};

// The state of one attachment. add, remove and clear don't lock the mutex themselves: the caller
// holds it, except in the destructor, where nobody shares the object any more. g_registered_mutex
// is taken inside it, never the other way round.
struct ShortcutService::Registrar {
  std::mutex mutex;
  std::unique_ptr<ShortcutBackend> backend;
  std::vector<std::pair<ShortcutId, KeyChord>> registrations;
  ActivationCallback activation;
  SignalCallback signal;
  bool headless = false;
  bool use_portal = false;

  ~Registrar() { clear(); }

  void clear() {
    // The backend is destroyed before its chords leave the process-wide list, so no other
    // registrar sees a chord as free while this backend still exists.
    backend.reset();
    {
      std::lock_guard lock(g_registered_mutex);
      std::erase_if(g_registered_chords, [&](const auto& entry) {
        return std::any_of(registrations.begin(), registrations.end(),
                           [&](const auto& own) { return own.first == entry.first; });
      });
    }
    registrations.clear();
  }

  std::expected<void, ShortcutError> add(ShortcutId id, KeyChord chord) {
    const auto same = [&](const auto& entry) { return entry.second == chord; };
    if (std::any_of(registrations.begin(), registrations.end(), same))
      return std::unexpected(error(ShortcutErrorKind::already_registered));
    // A headless registrar starts no backend and leaves the process-wide list alone, so two
    // headless services can hold the same chord; only a duplicate within one registrar is refused.
    if (!headless) {
      {
        std::lock_guard lock(g_registered_mutex);
        if (std::any_of(g_registered_chords.begin(), g_registered_chords.end(), same))
          return std::unexpected(error(ShortcutErrorKind::already_registered));
      }
      if (!backend) {
        auto started = start_shortcut_backend(use_portal, activation, signal);
        if (!started) return std::unexpected(started.error());
        backend = std::move(*started);
      }
      if (auto bound = backend->register_chord(id, chord); !bound) {
        // A backend with no other registration isn't kept for a chord it refused. If others exist
        // it must stay, since their bindings live in it.
        if (registrations.empty()) backend.reset();
        return std::unexpected(bound.error());
      }
      std::lock_guard lock(g_registered_mutex);
      g_registered_chords.emplace_back(id, chord);
    }
    registrations.emplace_back(id, chord);
    return {};
  }

  std::expected<void, ShortcutError> remove(ShortcutId id) {
    auto found = std::find_if(registrations.begin(), registrations.end(),
                              [&](const auto& entry) { return entry.first == id; });
    if (found == registrations.end())
      return std::unexpected(error(ShortcutErrorKind::not_registered));
    if (backend) {
      // When the backend refuses, returning before the erase leaves the registration, its chord
      // and its callbacks in place, so the call can be repeated.
      if (auto done = backend->unregister(id); !done) return done;
    }
    registrations.erase(found);
    {
      std::lock_guard lock(g_registered_mutex);
      std::erase_if(g_registered_chords, [&](const auto& entry) { return entry.first == id; });
    }
    // The backend goes with its last registration; the next add starts a new one.
    if (registrations.empty()) backend.reset();
    return {};
  }
};

std::expected<std::unique_ptr<ShortcutBackend>, ShortcutError> start_shortcut_backend(
    bool use_portal, ActivationCallback activation, SignalCallback signal) {
  if (use_portal) {
    auto portal = PortalShortcutBackend::start(std::move(activation), std::move(signal));
    if (!portal) return std::unexpected(portal.error());
    return std::make_unique<PortalBackend>(std::move(*portal));
  }
  // X11 is handed only the activation callback, which reports presses, so an edge callback hears
  // no releases there.
  auto x11 = X11ShortcutBackend::start(std::move(activation));
  if (!x11) return std::unexpected(x11.error());
  return std::make_unique<X11Backend>(std::move(*x11));
}

std::expected<void, ShortcutError> check_shortcut_modifiers(KeyChord chord) {
  constexpr std::uint8_t kNeeded = static_cast<std::uint8_t>(ChordModifier::ctrl) |
                                   static_cast<std::uint8_t>(ChordModifier::alt) |
                                   static_cast<std::uint8_t>(ChordModifier::super);
  // One of the three bits is enough: Ctrl+K passes through its Ctrl bit and F5 passes as a
  // function key, while a bare K fails with a message naming the chord.
  if ((chord.modifiers & kNeeded) != 0 || is_function_key(chord.key)) return {};
  return std::unexpected(error(ShortcutErrorKind::invalid_accelerator,
                               format_key_chord(chord) + " needs Ctrl, Alt or Super"));
}

void ShortcutService::deliver_press(ShortcutId id, const std::optional<std::string>& token,
                                    WindowRequests* requests) const {
  // Skips the backend and the UI queue: the callback runs before this returns, so the call belongs
  // on the UI thread.
  m_callbacks->deliver(id, {ShortcutEdge::pressed, std::nullopt, token}, requests);
}

ShortcutAttachment::~ShortcutAttachment() {
  // The attachment refers to the service without owning it, so the service has to outlive it.
  if (m_service) m_service->detach();
}

ShortcutService::ShortcutService(bool accept_any_chord)
    : m_accept_any_chord(accept_any_chord), m_callbacks(std::make_shared<Callbacks>()) {}

ShortcutService::~ShortcutService() = default;

void ShortcutService::add_pending(std::expected<KeyChord, ShortcutError> chord,
                                  ShortcutCallback callback) {
  std::lock_guard lock(m_pending_mutex);
  // An error queues up like a chord does; attach later prints it and keeps it for errors().
  m_pending.emplace_back(std::move(chord), std::move(callback));
}

std::vector<ShortcutError> ShortcutService::errors() const {
  std::lock_guard lock(m_pending_mutex);
  return m_errors;
}

ShortcutAttachment ShortcutService::attach(UiPoster post, ShortcutWaker waker, bool headless,
                                           bool use_portal) {
  std::weak_ptr<Callbacks> callbacks = m_callbacks;
  // On the backend's thread: only posts, never waits for the UI thread.
  auto activation =
      std::make_shared<const std::function<void(ShortcutId, std::optional<std::string>)>>(
          [callbacks, post](ShortcutId id, std::optional<std::string> token) {
            if (callbacks.expired()) return;
            UiWork work;
            // The token is copied here, before the closure below moves it away; the work carries
            // it both for itself and for the signal.
            work.activation_token = token;
            work.registration = id;
            work.run = [callbacks, id, token = std::move(token)](WindowRequests* requests) {
              // Unregistered meanwhile: nothing is found.
              if (auto table = callbacks.lock())
                table->deliver(id, {ShortcutEdge::pressed, std::nullopt, token}, requests);
            };
            (*post)(std::move(work));
          });
  auto signal = std::make_shared<const std::function<void(ShortcutId, ShortcutSignal)>>(
      [callbacks, post](ShortcutId id, ShortcutSignal heard) {
        if (callbacks.expired()) return;
        UiWork work;
        // Has to be read before heard is moved into the closure. A release carries no activation
        // token.
        if (heard.edge == ShortcutEdge::pressed) work.activation_token = heard.token;
        work.run = [callbacks, id, heard = std::move(heard)](WindowRequests* requests) {
          if (auto table = callbacks.lock()) table->deliver(id, heard, requests);
        };
        (*post)(std::move(work));
      });
  auto registrar = std::make_shared<Registrar>();
  registrar->activation = std::move(activation);
  registrar->signal = std::move(signal);
  registrar->headless = headless;
  registrar->use_portal = use_portal;
  std::shared_ptr<Registrar> previous;
  {
    std::lock_guard lock(m_registrar_mutex);
    previous = std::exchange(m_registrar, std::move(registrar));
  }
  // Dropped outside m_registrar_mutex, because the destructor stops a backend and would hold up
  // every reader of m_registrar. It also comes before the pending chords are registered, so that
  // chords of the old registrar are free again.
  previous.reset();
  {
    std::lock_guard lock(m_link);
    m_waker = std::move(waker);
    // Set once the new registrar is in place, and cleared by detach before the registrar is taken
    // away, so that being attached goes with having a registrar.
    m_attached = true;
  }
  // Held through the whole loop: errors() and add_pending on other threads wait until the pending
  // chords are settled. The waker, which register_shortcut calls, must not call either of them on
  // this thread.
  std::lock_guard lock(m_pending_mutex);
  for (auto& [chord, callback] : std::exchange(m_pending, {})) {
    std::expected<ShortcutId, ShortcutError> done =
        chord ? register_shortcut(*chord, std::move(callback))
              : std::expected<ShortcutId, ShortcutError>(std::unexpected(chord.error()));
    // A refused chord stops neither the remaining ones nor the attach itself.
    if (done) continue;
    print_error(done.error());
    m_errors.push_back(done.error());
  }
  return ShortcutAttachment(*this);
}

void ShortcutService::detach() {
  {
    // Cleared first, so that calls from other threads stop finding a registrar while the rest is
    // taken down.
    std::lock_guard lock(m_link);
    m_waker.reset();
    m_attached = false;
  }
  std::shared_ptr<Registrar> registrar;
  {
    std::lock_guard lock(m_registrar_mutex);
    registrar = std::move(m_registrar);
  }
  if (registrar) {
    // A call that fetched the registrar earlier may still be using it. Clearing under its mutex
    // waits for that call and stops the backend now, not when the last owner lets go.
    std::lock_guard lock(registrar->mutex);
    registrar->clear();
  }
  std::lock_guard lock(m_callbacks->mutex);
  m_callbacks->map.clear();
  m_callbacks->edges.clear();
}

std::shared_ptr<ShortcutService::Registrar> ShortcutService::attached_registrar(
    ShortcutWaker& waker) const {
  std::lock_guard lock(m_link);
  if (!m_attached) return nullptr;
  waker = m_waker;
  // Taken while m_link is held, and this order has to be kept. The returned shared_ptr keeps the
  // registrar alive through a detach on another thread.
  std::lock_guard registrar(m_registrar_mutex);
  return m_registrar;
}

std::expected<ShortcutId, ShortcutError> ShortcutService::register_shortcut(
    KeyChord chord, ShortcutCallback callback, ShortcutEdgeCallback edges) {
  if (!m_accept_any_chord) {
    if (auto checked = check_shortcut_modifiers(chord); !checked)
      return std::unexpected(checked.error());
  }
  const auto id = next_shortcut_id();
  if (!id) return std::unexpected(error(ShortcutErrorKind::backend, "shortcut id space exhausted"));
  {
    // The callbacks go in before the chord is bound, since the backend's thread may report a press
    // before add returns. Both failure paths below take them out again.
    std::lock_guard lock(m_callbacks->mutex);
    m_callbacks->map[*id] = std::move(callback);
    if (edges) m_callbacks->edges[*id] = std::move(edges);
  }
  ShortcutWaker waker;
  std::shared_ptr<Registrar> registrar = attached_registrar(waker);
  if (!registrar) {
    m_callbacks->erase(*id);
    return std::unexpected(error(ShortcutErrorKind::app_not_running));
  }
  std::expected<void, ShortcutError> added;
  {
    std::lock_guard lock(registrar->mutex);
    added = registrar->add(*id, chord);
  }
  // Called after registrar->mutex is released, so the waker may use the service again, and on
  // failure as well as success.
  if (waker) (*waker)();
  if (!added) {
    m_callbacks->erase(*id);
    return std::unexpected(added.error());
  }
  return *id;
}

std::expected<void, ShortcutError> ShortcutService::unregister(ShortcutId id) {
  ShortcutWaker waker;
  std::shared_ptr<Registrar> registrar = attached_registrar(waker);
  // After a detach nothing is left to remove, so this counts as success, where register_shortcut
  // reports app_not_running.
  if (!registrar) return {};
  std::expected<void, ShortcutError> removed;
  {
    std::lock_guard lock(registrar->mutex);
    removed = registrar->remove(id);
    if (removed) m_callbacks->erase(id);
  }
  if (waker) (*waker)();
  return removed;
}

std::expected<void, ShortcutError> ShortcutService::dispatch_shortcut_press(KeyChord chord) {
  ShortcutWaker waker;
  std::shared_ptr<Registrar> registrar = attached_registrar(waker);
  if (!registrar) return std::unexpected(error(ShortcutErrorKind::app_not_running));
  std::expected<void, ShortcutError> pressed =
      std::unexpected(error(ShortcutErrorKind::not_registered));
  {
    std::lock_guard lock(registrar->mutex);
    for (const auto& [id, held] : registrar->registrations)
      if (held == chord) {
        (*registrar->activation)(id, std::nullopt);
        pressed = {};
        break;
      }
  }
  if (waker) (*waker)();
  return pressed;
}

bool ShortcutService::backend_running() const {
  std::lock_guard lock(m_registrar_mutex);
  if (!m_registrar) return false;
  std::lock_guard registrar(m_registrar->mutex);
  // Null until a chord is first bound, again after the last one is removed, and throughout in
  // headless mode.
  return m_registrar->backend != nullptr;
}

}  // namespace oskel
