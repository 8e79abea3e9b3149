#include "oskel-platform/open_url.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "base/find_on_path.h"
#include "base/log.h"
#include "base/system_error.h"

namespace oskel {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Waits for every opener on one thread, through their pid file descriptors,
// so that none stays a zombie. How an opener ended is not looked at: whether
// the desktop found a program for the link is the desktop's business. Made
// once and never destroyed: at exit the openers are left running (one may
// have become the browser the user just opened).
class OpenerReaper {
 public:
  static kiv::Result<OpenerReaper*> get() {
    static kiv::Result<OpenerReaper*> reaper = start();
    return reaper;
  }

  void watch(kiv::ChildProcess child) {
    {
      std::lock_guard lock(m_mutex);
      m_children.push_back(std::move(child));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
  }

 private:
  static kiv::Result<OpenerReaper*> start() {
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return std::unexpected(kiv::system_error(errno));
    auto* reaper = new OpenerReaper(wake);
    try {
      std::thread([reaper] { reaper->run(); }).detach();
    } catch (const std::system_error& error) {
      ::close(wake);
      delete reaper;
      return kiv::fail(kiv::ErrorKind::internal,
                       std::string("cannot start the opener reaper: ") + error.what());
    }
    return reaper;
  }

  explicit OpenerReaper(int wake) : m_wake(wake) {}

  void run() {
    for (;;) {
      std::vector<pollfd> fds = {{m_wake, POLLIN, 0}};
      bool without_pidfd = false;
      {
        std::lock_guard lock(m_mutex);
        for (kiv::ChildProcess& child : m_children) {
          if (child.pidfd() >= 0)
            fds.push_back({child.pidfd(), POLLIN, 0});
          else
            without_pidfd = true;
        }
      }
      ::poll(fds.data(), fds.size(), without_pidfd ? 1000 : -1);
      if (fds[0].revents & POLLIN) {
        std::uint64_t value = 0;
        [[maybe_unused]] ssize_t got = ::read(m_wake, &value, sizeof value);
      }
      reap();
    }
  }

  void reap() {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_children,
                  [](kiv::ChildProcess& child) { return child.try_wait().has_value(); });
  }

  int m_wake;
  std::mutex m_mutex;
  std::vector<kiv::ChildProcess> m_children;
};

bool inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto mismatch = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return mismatch.first == root.end();
}

}  // namespace

bool link_may_open(std::string_view text, std::span<const std::filesystem::path> path_roots) {
  if (text.empty() || text.front() == '-') return false;
  if (std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
      }))
    return false;
  if (text.front() == '/') {
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(std::string(text), error);
    if (error) return false;
    return std::any_of(path_roots.begin(), path_roots.end(), [&](const std::filesystem::path& r) {
      std::filesystem::path root = std::filesystem::canonical(r, error);
      return !error && inside(path, root);
    });
  }
  std::size_t end = 0;
  while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                               text[end] == '+' || text[end] == '-' || text[end] == '.'))
    ++end;
  if (end == 0 || end >= text.size() || text[end] != ':') return false;
  std::string scheme;
  for (char c : text.substr(0, end)) scheme += lower(c);
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

kiv::Result<void> open_url(std::string_view text,
                           std::span<const std::filesystem::path> path_roots) {
  if (!link_may_open(text, path_roots))
    return kiv::fail(kiv::ErrorKind::permission,
                     "only http, https, mailto and tel links and files in the vault are opened");
  const char* search_path = std::getenv("PATH");
  auto program = kiv::find_on_path(search_path ? search_path : "", "xdg-open");
  if (!program) return std::unexpected(kiv::system_error(ENOENT));
  OpenerReaper* reaper = KIV_TRY(OpenerReaper::get());
  kiv::SpawnOptions options;
  options.program = program->string();
  options.arguments = {std::string(text)};
  options.stdin_mode = kiv::StdioMode::null;
  options.stdout_mode = kiv::StdioMode::null;
  options.stderr_mode = kiv::StdioMode::null;
  kiv::ChildProcess child = KIV_TRY(kiv::ChildProcess::spawn(options));
  reaper->watch(std::move(child));
  return {};
}

void open_links(std::span<const std::string> texts,
                std::span<const std::filesystem::path> path_roots) {
  for (const std::string& text : texts) {
    auto opened = open_url(text, path_roots);
    if (!opened)
      kiv::log_line(kiv::kOskelLogPrefix, "open_url(" + text + "): " + opened.error().message);
  }
}

}  // namespace oskel
