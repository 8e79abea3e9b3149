/*
 * Announces that the process is ready by writing one JSON line to a file in the folder
 * OSKEL_READY_DIR names, and warns on stderr when the launch was slow. Both take the launch time
 * from /proc, falling back to the noted start of the event loop. One writer state behind a mutex
 * keeps each to a single attempt per process, and the file is removed at exit.
 */
#include "oskel-app/ready_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "base/running_executable.h"
#include "base/utf8.h"

namespace oskel {

namespace fs = std::filesystem;

namespace {

// The first write attempt leaves untried for good; a removal goes back to no_file, so the file is
// never written twice.
enum class ReadyState : std::uint8_t { untried, no_file, written };

// The process-wide writer state the ready file needs: one attempt per
// process, and the path that exit removes.
struct ReadyWriter {
  std::mutex lock;
  ReadyState state = ReadyState::untried;
  fs::path written;
  std::optional<std::chrono::steady_clock::time_point> loop_start;
  bool launch_measured = false;
};

ReadyWriter& ready_writer() {
  static ReadyWriter writer;
  return writer;
}

std::optional<std::string> read_text(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The returned views point into the given text, which must outlive them.
std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  // The whole text must be a number: "12x" and an empty text both give nothing.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Callers hold the writer's lock, which is not recursive, so it must not be taken here. An age of
// 1.25 s gives 1 * 1000 + 250000000 / 1000000 = 1250. With neither /proc nor a loop start the
// result is 0.
std::uint64_t ready_ms() {
  const auto stat = read_text("/proc/self/stat");
  const auto uptime = read_text("/proc/uptime");
  if (stat && uptime) {
    if (auto seconds = process_age_seconds(*stat, *uptime, sysconf(_SC_CLK_TCK))) {
      const double whole = std::floor(*seconds);
      const auto nanos = static_cast<std::uint64_t>((*seconds - whole) * 1e9);
      return static_cast<std::uint64_t>(whole) * 1000 + nanos / 1000000;
    }
  }
  const auto& start = ready_writer().loop_start;
  if (!start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - *start)
                                        .count());
}

bool write_whole(const fs::path& path, const std::string& content) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // The close comes first in the condition so that the file is closed even after a short write; a
  // failed close, where buffered bytes may be lost, counts as a failed write.
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::string ready_file_line(std::uint64_t pid, std::string_view bundle_id, std::uint64_t ready_ms) {
  std::string quoted = "\"";
  for (const char c : bundle_id) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return "{\"pid\":" + std::to_string(pid) + ",\"bundle_id\":" + quoted +
         ",\"ready_ms\":" + std::to_string(ready_ms) + ",\"oskel\":\"0.0.1\"}\n";
}

// Path separators are replaced so that the name stays a single path component: "a/b" with pid 12
// gives "a_b.12".
std::string ready_file_name(std::string_view bundle_id, std::uint64_t pid) {
  std::string name(bundle_id);
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  return name + "." + std::to_string(pid);
}

std::string ready_bundle_id(std::string_view executable_path) {
  const fs::path stem = fs::path(executable_path).stem();
  if (stem.empty()) return "oskel-app";
  return kiv::decode_utf8_lossy(stem.native());
}

std::optional<double> process_age_seconds(std::string_view stat, std::string_view uptime,
                                          long ticks_per_second) {
  if (ticks_per_second < 1) return std::nullopt;
  // The command name sits in parentheses and may itself hold spaces or parentheses, so fields are
  // counted only after the last one.
  const auto paren = stat.rfind(')');
  if (paren == std::string_view::npos) return std::nullopt;
  const auto after = fields(stat.substr(paren + 1));
  if (after.size() < 20) return std::nullopt;
  // The first field after the name is the third of the stat line, so index 19 is field 22, the
  // start time in ticks since boot. 5000 ticks at 100 per second is 50 s; with an uptime of 51.25
  // s the age is 1.25 s.
  const auto start_ticks = number<std::uint64_t>(after[19]);
  const auto up = fields(uptime);
  if (!start_ticks || up.empty()) return std::nullopt;
  const auto up_seconds = number<double>(up[0]);
  if (!up_seconds || !std::isfinite(*up_seconds)) return std::nullopt;
  const double age = *up_seconds - static_cast<double>(*start_ticks) / ticks_per_second;
  // Uptime is coarser than the division, so a very young process could come out slightly below
  // zero.
  return std::max(age, 0.0);
}

std::optional<std::string> launch_time_text(std::uint64_t ms) {
  if (ms <= kSlowLaunchMs) return std::nullopt;
  return "oskel: slow launch: the first frame came " + std::to_string(ms) + " ms after start";
}

void launch_time_warning() {
  ReadyWriter& writer = ready_writer();
  std::lock_guard guard(writer.lock);
  if (std::exchange(writer.launch_measured, true)) return;
  if (auto text = launch_time_text(ready_ms())) std::fprintf(stderr, "%s\n", text->c_str());
}

void note_event_loop_start() {
  ReadyWriter& writer = ready_writer();
  std::lock_guard guard(writer.lock);
  // Only the first call counts; later ones keep the earlier start.
  if (!writer.loop_start) writer.loop_start = std::chrono::steady_clock::now();
}

void remove_ready_file() {
  ReadyWriter& writer = ready_writer();
  std::lock_guard guard(writer.lock);
  // Does nothing unless this process has put its file in place, so a second call, such as the one
  // at exit after an earlier removal, is harmless.
  if (writer.state != ReadyState::written) return;
  std::error_code ignored;
  fs::remove(writer.written, ignored);
  writer.state = ReadyState::no_file;
}

void write_ready_file() {
  const char* folder = std::getenv("OSKEL_READY_DIR");
  ReadyWriter& writer = ready_writer();
  std::lock_guard guard(writer.lock);
  if (writer.state != ReadyState::untried) return;
  // Set before any early return, so a missing folder setting or a failed step is final and not
  // tried again.
  writer.state = ReadyState::no_file;
  if (!folder || !*folder) return;

  const fs::path executable = kiv::running_executable().value_or(fs::path());
  const std::string bundle = ready_bundle_id(executable.native());
  std::error_code error;
  const auto pid = static_cast<std::uint64_t>(getpid());
  const fs::path dir(folder);
  // Missing folders are made private (0700 under the umask), outermost first.
  std::vector<fs::path> missing;
  // Climbs until a folder exists. For a/b/c with only a present it collects a/b/c, then a/b, and
  // the reverse walk creates a/b first. The root is its own parent, hence the break; a relative
  // path ends at the empty one.
  for (fs::path at = dir; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  // A folder that another process made in the meantime is accepted.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return;
  const std::string name = ready_file_name(bundle, pid);
  // Written under a dotted name in the same folder and then renamed, so a reader of the final name
  // never sees a partial line.
  const fs::path temporary = dir / ("." + name + ".tmp");
  const fs::path final_path = dir / name;
  // The lock is held: ready_ms reads the loop start directly.
  const std::string line = ready_file_line(pid, bundle, ready_ms());
  if (!write_whole(temporary, line)) {
    fs::remove(temporary, error);
    return;
  }
  fs::rename(temporary, final_path, error);
  if (error) {
    fs::remove(temporary, error);
    return;
  }
  writer.state = ReadyState::written;
  writer.written = final_path;
  // The writer was constructed before this registration, so exit runs the removal before
  // destroying the writer it uses.
  std::atexit(remove_ready_file);
}

}  // namespace oskel
