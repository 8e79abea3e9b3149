#include "kiv-app/single_instance.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/utf8.h"
#include "kiv-shell/file_arguments.h"
#include "kiv-shell/instance_client.h"
#include "kiv-shell/launch_wire.h"

namespace kiv::app {

namespace {

constexpr timeval kPeerTimeLimit{2, 0};

sockaddr_un socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  return address;
}

// Missing folders are made private; the configuration folder itself is
// kept private even when it already existed, since the lock and the
// socket live in it.
bool make_private_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  if (status.st_uid != ::getuid()) return false;
  if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

// Binds under umask 077, so the socket is never reachable by others, not
// even for the moment between bind and a later chmod. Start-up runs this
// before it starts any thread, so changing the process umask is safe.
UniqueFd bind_listener(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  const sockaddr_un address = socket_address(path);
  const mode_t old_mask = ::umask(077);
  int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (bound != 0 && errno == EADDRINUSE) {
    // A socket left behind by a run that ended without cleaning up; only a
    // socket is removed, never a file or link someone put in its place.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
        ::unlink(path.c_str()) == 0)
      bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  ::umask(old_mask);
  if (bound != 0 || ::listen(fd.get(), 16) != 0) return {};
  ::chmod(path.c_str(), 0600);
  return fd;
}

bool read_exactly(int fd, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(fd, out, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool peer_is_us(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

void serve_connection(int fd, LaunchInbox& inbox) {
  if (!peer_is_us(fd)) return;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kPeerTimeLimit, sizeof kPeerTimeLimit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kPeerTimeLimit, sizeof kPeerTimeLimit);
  unsigned char header[4];
  if (!read_exactly(fd, reinterpret_cast<char*>(header), sizeof header)) return;
  const std::uint32_t length = shell::launch_payload_length(header);
  if (length > shell::kMaxLaunchPayload) return;
  std::string payload(length, '\0');
  if (!read_exactly(fd, payload.data(), payload.size())) return;
  if (!is_valid_utf8(payload)) return;
  // Answered only once the launch is in the application's hands (or
  // queued for it): an answered launch is never lost.
  if (!inbox.take(shell::split_launch_payload(payload))) return;
  const char answer = static_cast<char>(shell::kLaunchTaken);
  while (::send(fd, &answer, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

void single_instance_server(UniqueFd listener, std::filesystem::path path,
                            std::shared_ptr<ServerControl> control,
                            std::shared_ptr<LaunchInbox> inbox) {
  while (true) {
    UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (control->stop.load()) break;
    if (!connection) continue;
    serve_connection(connection.get(), *inbox);
    // A release that came while a slow peer held the thread ends it here.
    if (control->stop.load()) break;
  }
  listener.reset();
  ::unlink(path.c_str());
  control->finished.store(true);
}

// A quitting Kiv is ended by its own fallback within 15 s.
constexpr auto kQuitLimit = std::chrono::seconds(20);

bool wait_for_lock(int lock) {
  const auto deadline = std::chrono::steady_clock::now() + kQuitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

bool LaunchInbox::take(std::vector<std::string> arguments) {
  Deliver deliver;
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return false;
    if (!m_deliver) {
      if (m_early.size() >= kEarlyLaunchLimit) return false;
      m_early.push_back(std::move(arguments));
      return true;
    }
    deliver = m_deliver;
  }
  deliver(std::move(arguments));
  return true;
}

void LaunchInbox::open(Deliver deliver) {
  std::lock_guard lock(m_mutex);
  m_deliver = std::move(deliver);
  // Delivered under the lock, so a launch the server takes meanwhile waits
  // and keeps its place behind the early ones.
  while (!m_early.empty()) {
    m_deliver(std::move(m_early.front()));
    m_early.pop_front();
  }
}

void LaunchInbox::close() {
  std::lock_guard lock(m_mutex);
  m_closed = true;
  m_early.clear();
}

InstanceGuard::InstanceGuard(UniqueFd lock, std::filesystem::path socket_path,
                             std::shared_ptr<ServerControl> control, std::thread server)
    : m_lock(std::move(lock)),
      m_socket_path(std::move(socket_path)),
      m_control(std::move(control)),
      m_server(std::move(server)) {}

InstanceGuard::~InstanceGuard() {
  if (!m_control) return;  // moved from
  m_control->stop.store(true);
  if (!m_server.joinable()) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (m_control->finished.load()) {
      m_server.join();
      return;
    }
    // Wakes the blocked accept; the server sees the flag and ends.
    UniqueFd wake(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = socket_address(m_socket_path);
    // Whether it connects does not matter: the flag is read after any accept.
    if (wake)
      (void)::connect(wake.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    wake.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A server stuck with a peer ends on its own (the peer's 2 s limit).
  m_server.detach();
}

InstanceAcquisition acquire_single_instance(const std::filesystem::path& config_folder,
                                            const std::vector<std::string>& arguments,
                                            std::shared_ptr<LaunchInbox> inbox) {
  InstanceAcquisition result;
  if (!make_private_folder(config_folder)) return result;
  const auto lock_path = config_folder / "kiv.lock";
  UniqueFd lock(::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return result;
  auto socket_path = shell::instance_socket_path(config_folder);
  if (!socket_path) return result;
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return result;
    const shell::ForwardOutcome forwarded = shell::forward_launch_outcome(*socket_path, arguments);
    // A running Kiv that refuses is quitting: this launch becomes the
    // running one as soon as it has gone, instead of being lost with it.
    if (forwarded != shell::ForwardOutcome::refused || !wait_for_lock(lock.get())) {
      result.outcome = InstanceOutcome::forwarded;
      result.delivered = forwarded == shell::ForwardOutcome::taken;
      return result;
    }
  }
  UniqueFd listener = bind_listener(*socket_path);
  if (!listener) return result;
  auto control = std::make_shared<ServerControl>();
  std::thread server;
  try {
    server = std::thread(single_instance_server, std::move(listener), *socket_path, control,
                         std::move(inbox));
  } catch (const std::system_error&) {
    ::unlink(socket_path->c_str());
    return result;
  }
  // The kernel keeps 15 bytes of a thread name.
  pthread_setname_np(server.native_handle(), "kiv-single-inst");
  result.outcome = InstanceOutcome::guarded;
  result.guard = std::make_unique<InstanceGuard>(std::move(lock), *socket_path, std::move(control),
                                                 std::move(server));
  return result;
}

LaunchRoute route_launch(const std::vector<std::string>& arguments) {
  LaunchRoute route;
  route.commands = launch_flag_commands(arguments);
  if (!route.commands.empty()) return route;
  for (const std::string& argument : arguments)
    if (argument.starts_with("kiv://")) route.links.push_back(argument);
  route.files = shell::file_arguments(arguments);
  route.show_main = route.files.empty() || !route.links.empty();
  return route;
}

std::vector<std::string> absolute_file_arguments(std::vector<std::string> arguments) {
  const auto files = shell::file_arguments(arguments);
  std::size_t next = 0;
  for (std::string& argument : arguments) {
    if (next == files.size()) break;
    if (argument != files[next].native()) continue;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(files[next], error);
    if (!error) argument = absolute.string();
    ++next;
  }
  return arguments;
}

}  // namespace kiv::app
