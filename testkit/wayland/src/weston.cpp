/*
 * Runs Weston on its headless backend in a folder of its own and probes the socket every 10 ms,
 * for up to 20 s, until it answers. Only then does start point this process's environment at it,
 * so a failed start leaves the environment as it was. Weston's output streams are discarded; its
 * messages and protocol traffic go to weston.log in that folder, which log reads back and the
 * destructor deletes.
 */
#include "wayland_testkit/weston.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "compositor_run.h"

namespace kiv::testkit {

Result<WestonServer> WestonServer::start(const WestonOptions& options) {
  std::filesystem::path dir = KIV_TRY(make_runtime_dir("kiv-weston"));
  // A fixed name can't clash between servers, since each one's socket lies in its own folder.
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
      // Read before returning: the destructor of server removes the folder and the log with it.
      std::string log = server.log();
      return fail(ErrorKind::not_found,
                  "weston ended before it listened (is the weston package installed?)" +
                      (log.empty() ? std::string() : ": " + log));
    }
    if (std::chrono::steady_clock::now() > deadline)
      return fail(ErrorKind::timed_out, "weston did not listen within 20 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Both are needed: WAYLAND_DISPLAY is a bare name here, which clients look up under
  // XDG_RUNTIME_DIR.
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  return server;
}

WestonServer::~WestonServer() {
  stop_compositor(m_process, m_dir);
}

// Reads the whole file anew on each call; a file that can't be opened gives an empty string.
std::string WestonServer::log() const {
  std::ifstream file(m_dir / "weston.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace kiv::testkit
