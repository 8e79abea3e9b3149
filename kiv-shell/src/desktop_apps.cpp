#include "kiv-shell/desktop_apps.h"

#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/child_process.h"
#include "base/file_read.h"
#include "base/run_child_process.h"
#include "base/utf8.h"
#include "kiv-core/paths.h"
#include "kiv-shell/desktop_entry.h"

namespace kiv::shell {
namespace {

// A stuck xdg-mime must not hold a window's worker forever.
constexpr std::chrono::seconds kQueryLimit{10};

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !is_ascii_letter(scheme.front())) return false;
  for (const char c : scheme)
    if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::optional<std::string> default_desktop_id(std::string_view scheme) {
  const ChildRun run = run_child_process(
      {.program = "xdg-mime",
       .arguments = {"query", "default", "x-scheme-handler/" + std::string(scheme)},
       .time_limit = kQueryLimit,
       .capture_stderr = false});
  if (run.outcome == ChildOutcome::failed || !is_valid_utf8(run.stdout_bytes)) return std::nullopt;
  const std::string_view id = trim(run.stdout_bytes);
  if (id.empty() || id.find('/') != std::string_view::npos || !id.ends_with(".desktop"))
    return std::nullopt;
  return std::string(id);
}

std::optional<std::filesystem::path> find_entry(const std::string& id) {
  std::vector<std::string> names = {id};
  if (const std::size_t dash = id.find('-'); dash != std::string::npos) {
    std::string nested = id;
    nested[dash] = '/';
    names.push_back(std::move(nested));
  }
  for (const std::filesystem::path& folder : application_dirs()) {
    for (const std::string& name : names) {
      std::error_code error;
      const std::filesystem::path candidate = folder / name;
      if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::filesystem::path> application_dirs() {
  std::vector<std::filesystem::path> dirs;
  dirs.push_back(
      std::filesystem::path(env_or("XDG_DATA_HOME", (core::home_dir() / ".local/share").string())) /
      "applications");
  const std::string data_dirs = env_or("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  std::string_view rest = data_dirs;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view piece = rest.substr(0, colon);
    if (!piece.empty()) dirs.push_back(std::filesystem::path(piece) / "applications");
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return dirs;
}

std::optional<DesktopApp> scheme_handler_app(std::string_view scheme) {
  if (!valid_scheme(scheme)) return std::nullopt;
  const std::optional<std::string> id = default_desktop_id(scheme);
  if (!id) return std::nullopt;
  std::optional<std::filesystem::path> entry = find_entry(*id);
  if (!entry) return std::nullopt;
  const Result<std::string> text = read_regular_file(*entry);
  if (!text) return std::nullopt;
  std::optional<std::string> name = desktop_entry_value(*text, "Name");
  if (!name) name = decode_utf8_lossy(entry->stem().string());
  return DesktopApp{std::move(*name), std::move(*entry)};
}

bool has_scheme_handler(std::string_view scheme) {
  return scheme_handler_app(scheme).has_value();
}

std::vector<std::string> exec_arguments(std::string_view exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool begun = false;
  auto finish = [&] {
    if (begun) arguments.push_back(std::move(current));
    current.clear();
    begun = false;
  };
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == ' ' || c == '\t') {
      finish();
      continue;
    }
    if (c == '"') {
      begun = true;
      for (++i; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
          current += exec[++i];
        } else if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
          current += '%';
          ++i;
        } else {
          current += exec[i];
        }
      }
      continue;
    }
    if (c == '%') {
      // A field code asks for files or URLs; none are passed.
      if (i + 1 < exec.size() && exec[i + 1] == '%') {
        current += '%';
        begun = true;
      }
      ++i;
      continue;
    }
    current += c;
    begun = true;
  }
  finish();
  return arguments;
}

Result<void> launch_desktop_app(const DesktopApp& app) {
  const std::string text = KIV_TRY(read_regular_file(app.path));
  const std::optional<std::string> exec = desktop_entry_value(text, "Exec");
  if (!exec) return fail(ErrorKind::invalid_input, "no Exec=");
  std::vector<std::string> arguments = exec_arguments(*exec);
  if (arguments.empty()) return fail(ErrorKind::invalid_input, "empty Exec=");
  SpawnOptions options{.program = arguments.front(),
                       .arguments = {arguments.begin() + 1, arguments.end()},
                       .stdin_mode = StdioMode::inherit,
                       .stdout_mode = StdioMode::inherit,
                       .stderr_mode = StdioMode::inherit};
  ChildProcess child = KIV_TRY(ChildProcess::spawn(options));
  // Nobody waits for the application; a thread reaps it when it ends.
  try {
    std::thread([child = std::move(child)]() mutable { child.wait(); }).detach();
  } catch (const std::system_error&) {
    // The lambda's end took the child down with it.
    return fail(ErrorKind::internal, "no thread to watch the application");
  }
  return {};
}

}  // namespace kiv::shell
