#include "kiv-os/recording_apps.h"

#include <charconv>
#include <fstream>
#include <memory>
#include <thread>

#include "kiv-os/ocr.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::os {
namespace {

constexpr std::string_view kBlockStart = "Source Output #";

std::mutex g_apps_mutex;
std::vector<RecordingApp> g_apps;

std::string_view trimmed(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

// The quoted value of a `name = "value"` line, or none.
std::optional<std::string_view> quoted_value(std::string_view line, std::string_view name) {
  if (!line.starts_with(name)) return std::nullopt;
  std::string_view rest = trimmed(line.substr(name.size()));
  if (!rest.starts_with('=')) return std::nullopt;
  rest = trimmed(rest.substr(1));
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return std::nullopt;
  return rest.substr(1, rest.size() - 2);
}

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<RecordingProcess> parse_source_outputs(std::string_view output) {
  std::vector<RecordingProcess> result;
  std::size_t at = output.find(kBlockStart);
  while (at != std::string_view::npos) {
    const std::size_t next = output.find(kBlockStart, at + kBlockStart.size());
    std::string_view block =
        output.substr(at + kBlockStart.size(),
                      next == std::string_view::npos ? next : next - at - kBlockStart.size());
    at = next;
    std::optional<std::uint32_t> pid;
    bool pid_line_seen = false;
    std::optional<std::string> executable;
    while (!block.empty()) {
      const std::size_t end = block.find('\n');
      std::string_view line = block.substr(0, end);
      block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      line = trimmed(line);
      if (!pid_line_seen) {
        if (auto value = quoted_value(line, "application.process.id")) {
          pid_line_seen = true;
          pid = parse_pid(*value);
        }
      }
      if (!executable) {
        if (auto value = quoted_value(line, "application.process.binary")) executable = *value;
      }
    }
    if (!pid) continue;
    bool known = false;
    for (const RecordingProcess& process : result) known = known || process.pid == *pid;
    if (!known) result.push_back({executable.value_or(""), *pid});
  }
  return result;
}

std::vector<RecordingProcess> list_recording_processes(const std::string& program) {
  auto output = run_with_timeout(program, {"list", "source-outputs"}, std::chrono::seconds(2));
  if (!output) return {};
  return parse_source_outputs(output->stdout_text);
}

void refresh_recording_baseline(const std::shared_ptr<RecordingBaseline>& baseline,
                                const std::string& program) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(baseline->mutex);
    generation = ++baseline->generation;
    baseline->list.reset();
  }
  std::thread([baseline, program, generation] {
    auto list = list_recording_processes(program);
    std::lock_guard lock(baseline->mutex);
    // A newer refresh wins, whichever query finishes first.
    if (baseline->generation == generation) baseline->list = std::move(list);
  }).detach();
}

std::string process_name(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  if (!in) return {};
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  return std::string(trimmed(text));
}

void note_recording_app(RecordingApp app) {
  std::lock_guard lock(g_apps_mutex);
  g_apps.push_back(std::move(app));
}

std::vector<RecordingApp> recording_apps() {
  std::lock_guard lock(g_apps_mutex);
  std::vector<RecordingApp> copy;
  for (const RecordingApp& app : g_apps) {
    bool seen = false;
    for (const RecordingApp& kept : copy) seen = seen || kept.executable == app.executable;
    if (!seen) copy.push_back(app);
  }
  return copy;
}

}  // namespace kiv::os
