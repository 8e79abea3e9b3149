#include "kiv-shell/instance_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/socket_send.h"
#include "base/unique_fd.h"
#include "kiv-shell/launch_wire.h"

namespace kiv::shell {

namespace {

timeval to_timeval(std::chrono::milliseconds limit) {
  return {static_cast<time_t>(limit.count() / 1000),
          static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
}

UniqueFd connect_once(const std::filesystem::path& socket, std::chrono::milliseconds io_limit) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socket.native();
  std::memcpy(address.sun_path, text.data(), text.size());
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return {};
  const timeval limit = to_timeval(io_limit);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

}  // namespace

Result<std::filesystem::path> instance_socket_path(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / "kiv.sock";
  if (path.native().find('\0') != std::string::npos)
    return fail(ErrorKind::invalid_input, "filesystem paths cannot contain interior nuls");
  if (path.native().size() >= sizeof(sockaddr_un{}.sun_path))
    return fail(ErrorKind::invalid_input, "socket path too long: " + path.string());
  return path;
}

ForwardOutcome forward_launch_outcome(const std::filesystem::path& socket,
                                      const std::vector<std::string>& arguments,
                                      const ForwardTiming& timing) {
  if (socket.native().size() >= sizeof(sockaddr_un{}.sun_path)) return ForwardOutcome::unreachable;
  UniqueFd fd;
  for (int attempt = 0; attempt < timing.connect_attempts && !fd; ++attempt) {
    fd = connect_once(socket, timing.io_limit);
    if (!fd) std::this_thread::sleep_for(timing.connect_pause);
  }
  if (!fd) return ForwardOutcome::unreachable;
  if (!send_all(fd.get(), launch_request(arguments))) return ForwardOutcome::unreachable;
  unsigned char answer = 0;
  while (true) {
    const ssize_t got = ::recv(fd.get(), &answer, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ForwardOutcome::unreachable;
    if (got == 0 || answer != kLaunchTaken) return ForwardOutcome::refused;
    return ForwardOutcome::taken;
  }
}

bool forward_launch(const std::filesystem::path& socket, const std::vector<std::string>& arguments,
                    const ForwardTiming& timing) {
  return forward_launch_outcome(socket, arguments, timing) == ForwardOutcome::taken;
}

}  // namespace kiv::shell
