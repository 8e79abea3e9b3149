#include "oskel-platform/portal_shortcut_backend.h"

#include <pthread.h>
#include <sdbus-c++/Error.h>
#include <sdbus-c++/IProxy.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <variant>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "oskel-platform/portal_shortcuts.h"

namespace oskel {

using Reply = std::expected<void, ShortcutError>;

struct PortalShortcutBackend::Command {
  ShortcutId id = 0;
  std::optional<PortalChord> chord;  // bind when set, else unbind
  kiv::Sender<Reply> reply;
};

// What callers share with the portal thread: the loop to wake after a send.
struct PortalShortcutBackend::Shared {
  std::mutex mutex;
  kiv::dbus::BusLoop* loop = nullptr;
  std::atomic<std::uint64_t> sent{0};  // commands sent, and the close

  // After a send: the loop looks at its commands again.
  void nudge() {
    sent.fetch_add(1);
    std::lock_guard lock(mutex);
    if (loop) loop->wake();
  }
};

namespace {

using namespace std::chrono_literals;

struct Activation {
  std::string session;
  ShortcutId id = 0;
  ShortcutSignal signal;
};

std::unexpected<ShortcutError> unsupported() {
  return std::unexpected(ShortcutError{ShortcutErrorKind::unsupported, {}});
}

// Setup and loop of the portal thread; `ready` carries the setup's outcome.
void portal_shortcuts_task(kiv::Sender<Reply> ready,
                           kiv::Receiver<PortalShortcutBackend::Command> commands,
                           ActivationCallback on_activated, SignalCallback on_signal,
                           std::shared_ptr<PortalShortcutBackend::Shared> shared) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  auto opened = kiv::dbus::BusLoop::open_session();
  if (!opened) {
    ready.send(unsupported());
    return;
  }
  kiv::dbus::BusLoop& loop = **opened;
  std::unique_ptr<sdbus::IProxy> proxy;
  std::deque<Activation> activations;
  try {
    proxy = sdbus::createProxy(loop.connection(), kiv::dbus::kPortalBusName,
                               kiv::dbus::kPortalObjectPath);
    proxy->finishRegistration();
  } catch (const sdbus::Error& e) {
    ready.send(std::unexpected(
        shortcut_error_from_portal(kiv::dbus::portal_error_from_bus(e.getName(), e.getMessage()))));
    return;
  }
  // Reading "version" proves the portal offers the interface.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  auto version = kiv::dbus::portal_call(
      loop, kiv::dbus::kPortalBusName, kiv::dbus::kPortalObjectPath,
      "org.freedesktop.DBus.Properties", "Get",
      [](sdbus::MethodCall& call) { call << kGlobalShortcutsInterface << "version"; },
      std::max(left, 1ms));
  try {
    sdbus::Variant value;
    if (!version) throw sdbus::Error("org.freedesktop.DBus.Error.Failed", "no version");
    *version >> value;
    if (!value.containsValueOfType<std::uint32_t>()) throw sdbus::Error("x", "not u");
  } catch (const sdbus::Error&) {
    ready.send(unsupported());
    return;
  }
  try {
    // The proxy's destination makes the match name the portal as sender.
    auto heard = [&](sdbus::Signal& s, ShortcutEdge edge) {
      try {
        sdbus::ObjectPath session;
        std::string id_text;
        std::uint64_t timestamp = 0;
        std::map<std::string, sdbus::Variant> options;
        s >> session >> id_text >> timestamp >> options;
        const auto id = parse_shortcut_id(id_text);
        if (!id) return;
        std::optional<std::string> token;
        if (auto it = options.find("activation_token");
            it != options.end() && it->second.containsValueOfType<std::string>())
          token = it->second.get<std::string>();
        // Held until the loop's turn: a bind in progress is never interrupted.
        activations.push_back({session, *id, {edge, timestamp, std::move(token)}});
      } catch (const sdbus::Error&) {
        return;  // an undecodable activation is not ours to guess at
      }
    };
    proxy->registerSignalHandler(kGlobalShortcutsInterface, "Activated",
                                 [heard](sdbus::Signal& s) { heard(s, ShortcutEdge::pressed); });
    if (on_signal)
      proxy->registerSignalHandler(kGlobalShortcutsInterface, "Deactivated",
                                   [heard](sdbus::Signal& s) { heard(s, ShortcutEdge::released); });
    proxy->finishRegistration();
  } catch (const sdbus::Error& e) {
    ready.send(std::unexpected(
        shortcut_error_from_portal(kiv::dbus::portal_error_from_bus(e.getName(), e.getMessage()))));
    return;
  }
  if (std::chrono::steady_clock::now() >= deadline) {
    ready.send(unsupported());
    return;
  }
  {
    std::lock_guard lock(shared->mutex);
    shared->loop = &loop;
  }
  ready.send(Reply{});

  std::unordered_map<ShortcutId, std::string> sessions;
  // The portal's own end of a session, heard per session; it is reported
  // once, and unbinding such a session cannot fail.
  std::unordered_map<ShortcutId, std::unique_ptr<sdbus::IProxy>> watches;
  std::set<std::string> ended;
  const auto watch_session = [&](ShortcutId id, const std::string& session) {
    if (!on_signal) return;
    try {
      auto watch = sdbus::createProxy(loop.connection(), kiv::dbus::kPortalBusName, session);
      watch->registerSignalHandler(
          "org.freedesktop.portal.Session", "Closed", [&activations, id, session](sdbus::Signal&) {
            activations.push_back({session, id, {ShortcutEdge::session_closed, {}, {}}});
          });
      watch->finishRegistration();
      watches[id] = std::move(watch);
    } catch (const sdbus::Error& e) {
      // Without the watch a lost release is still ended by the hold's cap.
      std::fprintf(stderr, "oskel: can't watch portal session %s: %s\n", session.c_str(),
                   e.getMessage().c_str());
    }
  };
  bool closed = false;
  std::optional<PortalShortcutBackend::Command> pending;
  while (!closed && !loop.broken()) {
    auto command = pending ? std::expected<PortalShortcutBackend::Command, kiv::RecvError>(
                                 std::move(*std::exchange(pending, std::nullopt)))
                           : commands.try_recv();
    if (command) {
      Reply answer;
      if (command->chord) {
        auto session = bind_portal_shortcut(loop, *proxy, command->id, command->chord->canonical,
                                            command->chord->trigger);
        if (session) {
          sessions[command->id] = *session;
          watch_session(command->id, *session);
        } else
          answer = std::unexpected(session.error());
      } else if (auto it = sessions.find(command->id); it == sessions.end()) {
        answer = std::unexpected(ShortcutError{ShortcutErrorKind::not_registered, {}});
      } else if (ended.contains(it->second)) {
        // The portal ended this session itself: its Close is still sent,
        // and a refusal of it cannot keep a session that is gone.
        (void)close_portal_session(loop, it->second);
        ended.erase(it->second);
        watches.erase(command->id);
        sessions.erase(it);
      } else if (auto done = close_portal_session(loop, it->second); done) {
        watches.erase(command->id);
        sessions.erase(it);
      } else {
        answer = std::unexpected(done.error());
      }
      command->reply.send(answer);
      continue;
    } else if (command.error() == kiv::RecvError::closed) {
      closed = true;
      break;
    }
    while (!activations.empty()) {
      Activation a = std::move(activations.front());
      activations.pop_front();
      const auto it = sessions.find(a.id);
      if (it == sessions.end() || it->second != a.session) continue;
      if (a.signal.edge == ShortcutEdge::session_closed) {
        if (!ended.insert(a.session).second) continue;
        watches.erase(a.id);
      }
      if (on_signal)
        (*on_signal)(a.id, std::move(a.signal));
      else
        (*on_activated)(a.id, std::move(a.signal.token));
    }
    const std::uint64_t seen = shared->sent.load();
    if (auto command = commands.try_recv()) {
      pending = std::move(*command);
      continue;
    }
    loop.run_until([&] { return !activations.empty() || shared->sent.load() != seen; },
                   std::chrono::steady_clock::now() + 1s);
  }
  {
    std::lock_guard lock(shared->mutex);
    shared->loop = nullptr;
  }
  watches.clear();
  for (const auto& [id, session] : sessions) (void)close_portal_session(loop, session);
}

}  // namespace

std::expected<std::unique_ptr<PortalShortcutBackend>, ShortcutError> PortalShortcutBackend::start(
    ActivationCallback on_activated, SignalCallback on_signal) {
  auto [ready_sender, ready] = kiv::make_channel<Reply>();
  auto [commands, receiver] = kiv::make_channel<Command>();
  auto shared = std::make_shared<Shared>();
  std::thread thread;
  try {
    thread = std::thread([ready_sender = std::move(ready_sender), receiver = std::move(receiver),
                          on_activated, on_signal, shared]() mutable {
      pthread_setname_np(pthread_self(), "oskel-shortcuts-portal");
      portal_shortcuts_task(std::move(ready_sender), std::move(receiver), on_activated, on_signal,
                            shared);
    });
  } catch (const std::system_error& e) {
    return std::unexpected(ShortcutError{ShortcutErrorKind::backend, e.what()});
  }
  auto outcome = ready.recv();
  if (!outcome || !*outcome) {
    thread.join();
    if (!outcome) return unsupported();
    return std::unexpected(outcome->error());
  }
  return std::unique_ptr<PortalShortcutBackend>(
      new PortalShortcutBackend(std::move(commands), std::move(shared), std::move(thread)));
}

PortalShortcutBackend::PortalShortcutBackend(std::optional<kiv::Sender<Command>> commands,
                                             std::shared_ptr<Shared> shared, std::thread thread)
    : m_commands(std::move(commands)), m_shared(std::move(shared)), m_thread(std::move(thread)) {}

PortalShortcutBackend::~PortalShortcutBackend() {
  m_commands.reset();
  m_shared->nudge();
  if (m_thread.joinable()) m_thread.join();
}

Reply PortalShortcutBackend::send(Command command, kiv::Receiver<Reply> reply) {
  const auto disconnected = [] {
    return std::unexpected(ShortcutError{ShortcutErrorKind::backend, "portal disconnected"});
  };
  if (!m_commands || !m_commands->send(std::move(command))) return disconnected();
  m_shared->nudge();
  auto answer = reply.recv();
  if (!answer) return disconnected();
  return *answer;
}

std::expected<void, ShortcutError> PortalShortcutBackend::register_chord(ShortcutId id,
                                                                         const PortalChord& chord) {
  auto [sender, receiver] = kiv::make_channel<Reply>();
  return send(Command{id, chord, std::move(sender)}, std::move(receiver));
}

std::expected<void, ShortcutError> PortalShortcutBackend::unregister(ShortcutId id) {
  auto [sender, receiver] = kiv::make_channel<Reply>();
  return send(Command{id, std::nullopt, std::move(sender)}, std::move(receiver));
}

}  // namespace oskel
