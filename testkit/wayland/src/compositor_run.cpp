/*
 * Creates a compositor's folder, probes its socket and tears both down, on behalf of the sway and
 * Weston servers.
 */
#include "compositor_run.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/unique_fd.h"

namespace kiv::testkit {

Result<std::filesystem::path> make_runtime_dir(std::string_view prefix) {
  // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
  // name afterwards.
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    return fail(ErrorKind::io, std::string("mkdtemp: ") + std::strerror(errno));
  return std::filesystem::path(pattern);
}

bool accepts_connections(const std::filesystem::path& socket_path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = socket_path.string();
  // The terminating zero must fit too: where sun_path has 108 bytes, 107 characters pass and 108
  // do not.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A moved-from server holds no process, so it returns here and leaves the folder alone. Otherwise
// the process dies first, so that it can't write into a folder being removed.
void stop_compositor(std::unique_ptr<ChildProcess>& process, const std::filesystem::path& dir) {
  if (!process) return;
  process->kill_and_wait();
  process.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace kiv::testkit
