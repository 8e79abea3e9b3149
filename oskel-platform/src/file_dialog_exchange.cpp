// The FileChooser exchange on a dialog's own thread and connection, and the
// one-shot hand-over to the window host.

#include <pthread.h>
#include <sdbus-c++/Error.h>
#include <sdbus-c++/IProxy.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <variant>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "oskel-platform/file_dialog.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;

// Shared by the early failures and by setup_error_text, so a missing session bus and a missing
// portal read the same to the user.
constexpr const char* kNoPortal = "no XDG desktop portal FileChooser is available";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";

FileDialogResult failed(std::string text) {
  return {FileDialogOutcome::failed, {}, std::move(text)};
}

// The bus's own answers while proxies are made and signals subscribed mean
// there is no portal; other failures keep their text.
std::string setup_error_text(const sdbus::Error& e) {
  static constexpr std::string_view kMissing[] = {
      "org.freedesktop.DBus.Error.ServiceUnknown",
      "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.UnknownMethod",
      "org.freedesktop.DBus.Error.UnknownObject",
      "org.freedesktop.DBus.Error.UnknownInterface",
      "org.freedesktop.DBus.Error.Spawn.ExecFailed",
      "org.freedesktop.DBus.Error.Spawn.ForkFailed",
      "org.freedesktop.DBus.Error.Spawn.ChildExited",
      "org.freedesktop.DBus.Error.Spawn.ChildSignaled",
      "org.freedesktop.DBus.Error.Spawn.Failed",
      "org.freedesktop.DBus.Error.Spawn.ServiceNotFound"};
  // Names are matched whole, and an unlisted error such as AccessDenied is reported as its name, a
  // colon and its message.
  for (std::string_view name : kMissing)
    if (e.getName() == name) return kNoPortal;
  return e.getName() + ": " + e.getMessage();
}

// A Response subscription on one Request object; only the first answer counts.
struct ResponseWatch {
  std::unique_ptr<sdbus::IProxy> proxy;
  std::optional<FileDialogResult> result;

  // The handler captures `this`, so the watch must stay at one address while subscribed.
  // Subscribing again replaces the proxy and with it the earlier subscription, but keeps a result
  // already received.
  void subscribe(sdbus::IConnection& connection, const std::string& path) {
    proxy = sdbus::createProxy(connection, kiv::dbus::kPortalBusName, path);
    proxy->registerSignalHandler(kiv::dbus::kPortalRequestInterface, "Response",
                                 [this](sdbus::Signal& s) {
                                   if (result) return;
                                   try {
                                     std::uint32_t code = 0;
                                     std::map<std::string, sdbus::Variant> results;
                                     // A malformed signal throws while being unpacked. That is
                                     // caught here and becomes a failed result, so the wait still
                                     // ends.
                                     s >> code >> results;
                                     result = file_dialog_outcome(code, results);
                                   } catch (const sdbus::Error& e) {
                                     result = failed(e.getMessage());
                                   }
                                 });
    proxy->finishRegistration();
  }
};

}  // namespace

// Runs one dialog from start to finish and blocks its thread meanwhile. None means the requester
// left; any other end, including a failure, is a result. The setup limit covers the time up to the
// portal's reply to the call, not the time the user spends choosing.
std::optional<FileDialogResult> run_file_chooser_exchange(
    const FileDialogRequest& request, const std::string& parent, const std::string& token,
    const std::function<bool()>& requester_gone, std::chrono::milliseconds setup_limit) {
  const auto deadline = std::chrono::steady_clock::now() + setup_limit;
  auto opened = kiv::dbus::BusLoop::open_session();
  if (!opened) return failed(kNoPortal);
  kiv::dbus::BusLoop& loop = **opened;
  if (requester_gone()) return std::nullopt;
  const std::string unique = loop.unique_name();
  if (unique.empty()) return failed(kNoPortal);
  // The request path follows from our bus name and the token, so it is known before the call is
  // made.
  const std::string expected = kiv::dbus::portal_request_path(unique, token);

  ResponseWatch watch;
  std::unique_ptr<sdbus::IProxy> chooser;
  try {
    chooser = sdbus::createProxy(loop.connection(), kiv::dbus::kPortalBusName,
                                 kiv::dbus::kPortalObjectPath);
    chooser->finishRegistration();
    // Subscribed before the call goes out, because the portal may send its Response as soon as it
    // has the request, and a signal sent before the subscription would be lost.
    watch.subscribe(loop.connection(), expected);
  } catch (const sdbus::Error& e) {
    return failed(setup_error_text(e));
  }
  // The last point where leaving costs nothing: after the call there may be a dialog on screen
  // that has to be closed.
  if (requester_gone()) return std::nullopt;

  // The call: an error reply keeps its own name and message.
  std::optional<std::variant<sdbus::ObjectPath, std::string>> reply;
  try {
    auto call = chooser->createMethodCall(
        kFileChooser, request.kind == FileDialogKind::save ? "SaveFile" : "OpenFile");
    call << parent << request.title << file_chooser_options(request, token);
    // The call gets what is left of the setup time. With a 30 s limit and 2 s already spent, that
    // is 28,000,000 microseconds. A spent limit gives zero or less, which is raised to 1 when
    // passed on.
    auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    // The call is asynchronous, so this returns at once and the callback fills `reply` while the
    // loop runs below.
    chooser->callMethod(
        call,
        [&](sdbus::MethodReply& r, const sdbus::Error* error) {
          if (error) {
            // NoReply is the library's own limit: the setup deadline passed.
            reply = error->getName() == "org.freedesktop.DBus.Error.NoReply"
                        ? std::string("file dialog portal timed out")
                        : error->getName() + ": " + error->getMessage();
            return;
          }
          try {
            sdbus::ObjectPath handle;
            r >> handle;
            reply = handle;
          } catch (const sdbus::Error& e) {
            reply = e.getMessage();
          }
        },
        std::uint64_t(std::max<std::int64_t>(remaining.count(), 1)));
  } catch (const sdbus::Error& e) {
    return failed(setup_error_text(e));
  }
  if (!loop.run_until([&] { return reply.has_value(); }, deadline))
    return failed("file dialog portal timed out");
  if (const std::string* error = std::get_if<std::string>(&*reply)) return failed(*error);
  std::string handle = std::get<sdbus::ObjectPath>(*reply);
  // A portal may choose its own request path instead of the predicted one. The watch then moves
  // there, unless an answer has already come in on the first path.
  if (handle != expected && !watch.result) {
    try {
      watch.subscribe(loop.connection(), handle);
    } catch (const sdbus::Error& e) {
      return failed(setup_error_text(e));
    }
  }

  // The user may take as long as they like; the requester may leave.
  while (!watch.result) {
    // Closing the request takes the dialog off the screen. The outcome of that call is ignored,
    // since nobody is left to hear of it.
    if (requester_gone()) {
      (void)kiv::dbus::portal_call(loop, kiv::dbus::kPortalBusName, handle,
                                   kiv::dbus::kPortalRequestInterface, "Close", nullptr, 30s);
      return std::nullopt;
    }
    if (loop.broken()) return failed("file dialog portal disconnected");
    // Waits in slices of a second so that a departed requester or a broken connection is noticed
    // soon, while an answer ends the slice early.
    loop.run_until([&] { return watch.result.has_value(); }, std::chrono::steady_clock::now() + 1s);
  }
  return watch.result;
}

// Shared by the operation and its detached thread, so it lives until the later of the two lets go.
// Both sides take the mutex once the thread is running.
struct FileDialogOperation::Channel {
  std::mutex mutex;
  std::optional<FileDialogResult> result;
  // Set when the worker is done, with or without a result, so that polling does not wait for ever.
  bool sender_gone = false;
  bool receiver_gone = false;
  // Set once an outcome has been handed out; later polls then return none.
  bool taken = false;
  std::function<void()> waker;
};

FileDialogOperation::FileDialogOperation(const FileDialogRequest& request,
                                         std::uint32_t focused_x11_window)
    : m_request(request), m_focused_window(focused_x11_window) {}

// The worker cannot be joined without blocking, so it is told to stop through receiver_gone, which
// it sees at its next check. Dropping the waker releases whatever it holds.
FileDialogOperation::~FileDialogOperation() {
  if (!m_channel) return;
  std::lock_guard lock(m_channel->mutex);
  m_channel->receiver_gone = true;
  m_channel->waker = nullptr;
}

// The first call starts the worker thread, so an operation that is never polled opens no dialog.
// None means either not ready yet or already delivered.
std::optional<FileDialogResult> FileDialogOperation::poll(std::function<void()> waker) {
  if (!m_channel) {
    m_channel = std::make_shared<Channel>();
    const std::string parent = file_dialog_parent(m_focused_window);
    try {
      std::thread([channel = m_channel, request = m_request, parent] {
        pthread_setname_np(pthread_self(), "oskel-file-dialog");
        const auto gone = [&] {
          std::lock_guard lock(channel->mutex);
          return channel->receiver_gone;
        };
        auto result = run_file_chooser_exchange(request, parent, next_file_dialog_token(), gone);
        std::function<void()> wake;
        {
          std::lock_guard lock(channel->mutex);
          if (result && !channel->receiver_gone) channel->result = std::move(result);
          channel->sender_gone = true;
          // The waker is moved out here and called after the lock is released, because it may poll
          // at once, and poll takes the same mutex.
          wake = std::move(channel->waker);
        }
        if (wake) wake();
      }).detach();
    } catch (const std::system_error& e) {
      // No lock is needed, as the thread never started and nothing else uses the channel. The
      // failure is returned once and later polls give none.
      m_channel->taken = true;
      return failed(e.what());
    }
  }
  std::lock_guard lock(m_channel->mutex);
  if (m_channel->taken) return std::nullopt;
  if (m_channel->result) {
    m_channel->taken = true;
    return std::move(m_channel->result);
  }
  if (m_channel->sender_gone) {
    m_channel->taken = true;
    return failed("file dialog worker stopped");
  }
  // Stored under the same lock that found no result, so a worker finishing just afterwards is
  // bound to see it. Each poll replaces the previous waker.
  m_channel->waker = std::move(waker);
  return std::nullopt;
}

}  // namespace oskel
