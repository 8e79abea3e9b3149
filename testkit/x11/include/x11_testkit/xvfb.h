#pragma once
// A private Xvfb server, the X11 tools that act on it, and the programs a
// test runs on it, for tests.

#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/result.h"

namespace kiv::testkit {

class XvfbServer {
 public:
  // Starts Xvfb with one screen of the given geometry ("1280x800x24") and
  // waits until it accepts connections. Also points this process's DISPLAY
  // at it. The server ends with the thread that starts it, and with it every
  // program that the server's loss ends.
  static Result<XvfbServer> start(const std::string& screen = "1280x800x24");

  XvfbServer(XvfbServer&&) = default;
  XvfbServer& operator=(XvfbServer&&) = default;
  ~XvfbServer() = default;  // the ChildProcess kills and reaps the server

  const std::string& display() const { return m_display; }

 private:
  XvfbServer(ChildProcess process, std::string display)
      : m_process(std::move(process)), m_display(std::move(display)) {}
  ChildProcess m_process;
  std::string m_display;
};

// `options` changed to start the program through setpriv, so that the kernel
// kills it (SIGKILL) when the thread that starts it ends. A test that is
// killed, or ends where no destructor runs, then leaves nothing of its own
// running: the ChildProcess alone kills its child only when it is dropped.
SpawnOptions ending_with_this_thread(SpawnOptions options);

// Runs `program arguments...` with DISPLAY set to `display`; its standard
// output, or an error with its standard error when it fails or takes more
// than 10 seconds. A waiting `xdotool search --sync` waits up to a minute
// for a match and outlives windows destroyed while it looks.
Result<std::string> run_x11_tool(const std::string& display, const std::string& program,
                                 const std::vector<std::string>& arguments);

}  // namespace kiv::testkit
