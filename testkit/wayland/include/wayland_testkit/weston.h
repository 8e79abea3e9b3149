#pragma once
// A private headless Weston compositor for tests.

#include <filesystem>
#include <memory>
#include <string>

#include "base/child_process.h"
#include "base/result.h"

namespace kiv::testkit {

struct WestonOptions {
  int scale = 1;
  int width = 1024;  // the output's size in logical pixels
  int height = 640;
};

class WestonServer {
 public:
  // Starts Weston in a new private runtime folder and waits until its socket
  // accepts connections; sets this process's XDG_RUNTIME_DIR and
  // WAYLAND_DISPLAY to it. The error names what is missing.
  static Result<WestonServer> start(const WestonOptions& options = {});

  WestonServer(WestonServer&&) = default;
  WestonServer& operator=(WestonServer&&) = default;
  ~WestonServer();

  const std::filesystem::path& runtime_dir() const { return m_dir; }
  const std::string& socket() const { return m_socket; }
  // Weston's log, with every request and event of every client (the
  // "proto" scope) as well as its messages.
  std::string log() const;

 private:
  WestonServer(ChildProcess process, std::filesystem::path dir, std::string socket)
      : m_process(std::make_unique<ChildProcess>(std::move(process))),
        m_dir(std::move(dir)),
        m_socket(std::move(socket)) {}
  std::unique_ptr<ChildProcess> m_process;
  std::filesystem::path m_dir;
  std::string m_socket;
};

}  // namespace kiv::testkit
