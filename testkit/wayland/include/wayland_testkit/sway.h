#pragma once
// A private headless sway for tests: the compositor that offers the
// wlr data-control clipboard protocol (Weston does not). sway refuses to run
// as root, so under root it runs as nobody (65534) in a runtime folder that
// nobody owns.

#include <filesystem>
#include <memory>
#include <string>

#include "base/child_process.h"
#include "base/result.h"

namespace kiv::testkit {

class SwayServer {
 public:
  // Starts sway and waits until its socket accepts connections; sets this
  // process's WAYLAND_DISPLAY to the socket's full path.
  static Result<SwayServer> start();

  SwayServer(SwayServer&&) = default;
  SwayServer& operator=(SwayServer&&) = default;
  ~SwayServer();

  // The full path of the socket, for WAYLAND_DISPLAY.
  const std::string& socket() const { return m_socket; }

 private:
  SwayServer(ChildProcess process, std::filesystem::path dir)
      : m_process(std::make_unique<ChildProcess>(std::move(process))), m_dir(std::move(dir)) {}
  std::unique_ptr<ChildProcess> m_process;
  std::filesystem::path m_dir;
  std::string m_socket;
};

}  // namespace kiv::testkit
