/*
 * Runs sway on a headless backend inside a folder made for it, and removes that folder once the
 * process is stopped. start writes an empty config, hands the folder over when running as root,
 * spawns sway and polls every 10 ms until the socket answers. sway picks the socket's name itself,
 * so find_socket looks for it in the folder on each round.
 */
#include "wayland_testkit/sway.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "compositor_run.h"

namespace kiv::testkit {

namespace {

constexpr uid_t kNobody = 65534;

// The compositor's socket once it is there.
std::optional<std::filesystem::path> find_socket(const std::filesystem::path& dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    // wayland-1 matches; its lock file wayland-1.lock does not.
    if (name.starts_with("wayland-") && !name.ends_with(".lock")) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

Result<SwayServer> SwayServer::start() {
  std::filesystem::path dir = KIV_TRY(make_runtime_dir("kiv-sway"));
  std::ofstream(dir / "config").flush();
  const bool root = ::geteuid() == 0;
  // mkdtemp opens the folder to its owner alone, so it must change hands before sway starts as
  // nobody.
  if (root && (::chown(dir.c_str(), kNobody, kNobody) != 0 ||
               ::chown((dir / "config").c_str(), kNobody, kNobody) != 0))
    return fail(ErrorKind::permission, std::string("chown: ") + std::strerror(errno));

  SpawnOptions spawn;
  // Under root, setpriv drops the privileges and then runs env; otherwise env is the program
  // itself. The settings and the sway command follow either way.
  spawn.program = root ? "setpriv" : "env";
  if (root) spawn.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "env"};
  for (const std::string& setting :
       {"XDG_RUNTIME_DIR=" + dir.string(), std::string("WLR_BACKENDS=headless"),
        std::string("WLR_RENDERER=pixman"), std::string("WLR_LIBINPUT_NO_DEVICES=1")})
    spawn.arguments.push_back(setting);
  spawn.arguments.insert(spawn.arguments.end(), {"sway", "-c", (dir / "config").string()});
  spawn.stdout_mode = StdioMode::null;
  spawn.stderr_mode = StdioMode::null;
  auto process = ChildProcess::spawn(spawn);
  if (!process) {
    std::filesystem::remove_all(dir);
    return std::unexpected(process.error());
  }
  // From here the server holds process and folder, so the early returns below stop sway and delete
  // the folder through the destructor.
  SwayServer server(std::move(*process), dir);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    auto socket = find_socket(dir);
    if (socket && accepts_connections(*socket)) {
      server.m_socket = socket->string();
      break;
    }
    if (server.m_process->try_wait())
      return fail(ErrorKind::not_found, "sway ended before it listened (is sway installed?)");
    if (std::chrono::steady_clock::now() > deadline)
      return fail(ErrorKind::timed_out, "sway did not listen within 20 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A full path, because this process's XDG_RUNTIME_DIR is left unchanged and a bare name would be
  // looked up there.
  setenv("WAYLAND_DISPLAY", server.m_socket.c_str(), 1);
  return server;
}

SwayServer::~SwayServer() {
  stop_compositor(m_process, m_dir);
}

}  // namespace kiv::testkit
