#include "wayland_testkit/weston.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/unique_fd.h"

namespace kiv::testkit {

namespace {

bool accepts_connections(const std::filesystem::path& socket_path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = socket_path.string();
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

Result<WestonServer> WestonServer::start(const WestonOptions& options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kiv-weston-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return fail(ErrorKind::io, std::string("mkdtemp: ") + std::strerror(errno));
  std::filesystem::path dir = pattern;
  std::string socket = "kiv-wayland";
  SpawnOptions spawn;
  spawn.program = "env";
  spawn.arguments = {"XDG_RUNTIME_DIR=" + dir.string(),
                     "weston",
                     "--backend=headless-backend.so",
                     "--socket=" + socket,
                     "--idle-time=0",
                     "--no-config",
                     "--width=" + std::to_string(options.width),
                     "--height=" + std::to_string(options.height),
                     "--scale=" + std::to_string(options.scale),
                     "--logger-scopes=log,proto",
                     "--log=" + (dir / "weston.log").string()};
  spawn.stdout_mode = StdioMode::null;
  spawn.stderr_mode = StdioMode::null;
  auto process = ChildProcess::spawn(spawn);
  if (!process) {
    std::filesystem::remove_all(dir);
    return std::unexpected(process.error());
  }
  WestonServer server(std::move(*process), dir, socket);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!accepts_connections(dir / socket)) {
    if (auto status = server.m_process->try_wait()) {
      std::string log = server.log();
      return fail(ErrorKind::not_found,
                  "weston ended before it listened (is the weston package installed?)" +
                      (log.empty() ? std::string() : ": " + log));
    }
    if (std::chrono::steady_clock::now() > deadline)
      return fail(ErrorKind::timed_out, "weston did not listen within 20 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  return server;
}

WestonServer::~WestonServer() {
  if (!m_process) return;
  m_process->kill_and_wait();
  m_process.reset();
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

std::string WestonServer::log() const {
  std::ifstream file(m_dir / "weston.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kiv::testkit
