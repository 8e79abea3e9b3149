#pragma once
// URLs the operating system hands the running program reach the windows
// that registered a handler. Linux desktops have no such source: the
// process-wide registry never accepts, so nothing registers and nothing
// arrives; the rules are kept for a source that would.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace oskel {

class IncomingUrls;

struct UrlRegistration {
  IncomingUrls* registry = nullptr;
  std::uint64_t id = 0;
};

class IncomingUrls {
 public:
  using Handler = std::function<void(const std::string& url)>;

  // The registry the runner uses.
  static IncomingUrls& process();

  // Called once before the loop runs; no source exists on X11 or Wayland.
  void install_receiver();
  // None while the registry does not accept. The first registration takes
  // every URL that waited, delivered after the lock is released.
  std::optional<UrlRegistration> register_handler(Handler handler);
  // Changes nothing once the registry is poisoned; never stops the program.
  void unregister(const UrlRegistration& registration);
  // After every window opened: waiting URLs are dropped, and a registry
  // that accepts but has no handler stops accepting.
  void close();

  // What an operating-system source would do: accept URLs at start and keep
  // those that arrive before any handler.
  void set_accepting(bool accepting);
  void queue(std::string url);

 private:
  class Hold;

  // A holder that unwound while holding the lock may have left the lists
  // half changed: set for good, and every later holder but `unregister`
  // stops the program.
  bool m_poisoned = false;
  std::mutex m_mutex;
  std::vector<std::pair<std::uint64_t, Handler>> m_handlers;
  std::optional<std::vector<std::string>> m_pending;
  std::uint64_t m_next_id = 0;
  bool m_accepting = false;
};

}  // namespace oskel
