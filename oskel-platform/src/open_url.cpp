#include "oskel-platform/open_url.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "base/child_process.h"
#include "base/detached_thread.h"
#include "base/find_on_path.h"
#include "base/log.h"
#include "base/system_error.h"

namespace oskel {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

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
  kiv::SpawnOptions options;
  options.program = program->string();
  options.arguments = {std::string(text)};
  options.stdin_mode = kiv::StdioMode::null;
  options.stdout_mode = kiv::StdioMode::null;
  options.stderr_mode = kiv::StdioMode::null;
  kiv::ChildProcess child = KIV_TRY(kiv::ChildProcess::spawn(options));
  // Each opener has a waiter of its own so that none stays a zombie. How it
  // ended is not looked at: whether the desktop found a program for the link
  // is the desktop's business.
  kiv::spawn_detached([child = std::move(child)]() mutable { (void)child.wait(); });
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
