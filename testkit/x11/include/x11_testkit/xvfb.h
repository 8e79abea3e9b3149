#pragma once
// A private Xvfb server and the X11 tools that act on it, for tests.

#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/result.h"

namespace kiv::testkit {

class XvfbServer {
 public:
  // Starts Xvfb with one screen of the given geometry ("1280x800x24") and
  // waits until it accepts connections. Also points this process's DISPLAY
  // at it.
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

// Runs `program arguments...` with DISPLAY set to `display`; its standard
// output, or an error with its standard error when it fails or takes more
// than 10 seconds. A waiting `xdotool search --sync` waits up to a minute
// for a match and outlives windows destroyed while it looks.
Result<std::string> run_x11_tool(const std::string& display, const std::string& program,
                                 const std::vector<std::string>& arguments);

}  // namespace kiv::testkit
