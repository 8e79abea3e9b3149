/*
 * Collects font files by walking the user and system font folders and then adding the paths that
 * the fc-list program prints. Each accepted path gets a squashed lower-case key, which
 * find_font_files searches for name fragments. The default monospace family comes from fc-match
 * instead. Both the file list and the monospace match are computed on first use and kept for the
 * life of the process, so fonts installed later are not noticed.
 */
#include "oskel-text/font_discovery.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "base/run_child_process.h"
#include "base/utf8.h"

namespace oskel {

namespace fs = std::filesystem;

namespace {

// Bounds the folder walk, counting distinct folder paths, including those that fail to open.
constexpr size_t kMaxFolders = 4096;

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// "/usr/share/fonts/DejaVu Sans.ttf" becomes "dejavusansttf". The folder part is ignored, and a
// name without one of the four font extensions gives nullopt.
std::optional<std::string> font_file_key(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  std::string lower;
  // The root locale keeps the lower-casing independent of the user's language, such as the Turkish
  // dotless i.
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  if (!ends_with(lower, ".ttf") && !ends_with(lower, ".otf") && !ends_with(lower, ".ttc") &&
      !ends_with(lower, ".otc"))
    return std::nullopt;
  // Must come after the extension test, which needs the dot.
  std::erase_if(lower, [](char c) { return c == ' ' || c == '.'; });
  return lower;
}

FontScanInputs font_scan_inputs_from_environment() {
  FontScanInputs in;
  in.xdg_data_home = env("XDG_DATA_HOME");
  in.home = env("HOME");
  in.xdg_data_dirs = env("XDG_DATA_DIRS");
  // A list that is not valid UTF-8 is treated as unset, so scan_font_files uses its default
  // folders.
  if (in.xdg_data_dirs && !kiv::is_valid_utf8(*in.xdg_data_dirs)) in.xdg_data_dirs.reset();
  return in;
}

std::vector<InstalledFontFile> scan_font_files(const FontScanInputs& in) {
  std::vector<std::string> folders;
  if (in.xdg_data_home)
    folders.push_back((fs::path(*in.xdg_data_home) / "fonts").string());
  else if (in.home)
    folders.push_back((fs::path(*in.home) / ".local/share/fonts").string());
  if (in.home) folders.push_back((fs::path(*in.home) / ".fonts").string());
  std::string dirs = in.xdg_data_dirs.value_or("/usr/local/share:/usr/share");
  size_t from = 0;
  // Empty segments are skipped: "/a::/b" yields /a/fonts and /b/fonts. At the last segment colon
  // becomes the string's size, so from passes the end and the loop stops.
  while (from <= dirs.size()) {
    size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    if (colon > from)
      folders.push_back((fs::path(dirs.substr(from, colon - from)) / "fonts").string());
    from = colon + 1;
  }

  std::vector<InstalledFontFile> files;
  std::unordered_set<std::string> paths;
  // Keeps the first occurrence of a path, compared as an exact string. Files in different folders
  // may share a key, and both stay in the list.
  auto consider = [&](std::string path) {
    auto key = font_file_key(path);
    if (!key || paths.contains(path)) return;
    paths.insert(path);
    files.push_back({std::move(*key), std::move(path)});
  };

  // Folders are taken from the back, so the last one listed is walked first and the order of the
  // result is not a folder priority.
  std::vector<std::string> stack = folders;
  std::set<std::string> seen;
  while (!stack.empty()) {
    std::string folder = std::move(stack.back());
    stack.pop_back();
    if (seen.size() > kMaxFolders) continue;
    // Stops a folder path from being walked twice. A symlink to a parent gives a new, longer path
    // each time, which this cannot catch; the folder limit bounds that case.
    if (!seen.insert(folder).second) continue;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code sec;
      std::string path = it->path().string();
      if (fs::is_directory(it->path(), sec))
        stack.push_back(std::move(path));
      else if (!sec)
        consider(std::move(path));
    }
  }

  // fc-list can report fonts outside the folders walked above. It runs synchronously, so the time
  // limit also bounds how long the scan waits for it.
  kiv::ChildCommand cmd;
  cmd.program = in.fc_list;
  cmd.arguments = {"--format=%{file}\n"};
  cmd.capture_stderr = false;
  cmd.time_limit = std::chrono::seconds(20);
  kiv::ChildRun run = kiv::run_child_process(cmd);
  if (run.outcome != kiv::ChildOutcome::failed) {
    std::string text = kiv::decode_utf8_lossy(run.stdout_bytes);
    size_t start = 0;
    while (start < text.size()) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      // Blank lines need no check here, since font_file_key rejects an empty name.
      consider(text.substr(start, nl - start));
      start = nl + 1;
    }
  }
  return files;
}

// Expects the family on the first line and the path after it: "DejaVu Sans Mono\n/f/Mono.ttf\n"
// gives that family and "/f/Mono.ttf". A missing newline, an empty family or nothing after the
// newline gives nullopt.
std::optional<MonospaceMatch> parse_monospace_match(std::string_view out) {
  if (!kiv::is_valid_utf8(out)) return std::nullopt;
  size_t nl = out.find('\n');
  if (nl == std::string_view::npos || nl == 0 || nl + 1 >= out.size()) return std::nullopt;
  std::string_view path = out.substr(nl + 1);
  while (!path.empty() && std::isspace(uint8_t(path.front()))) path.remove_prefix(1);
  while (!path.empty() && std::isspace(uint8_t(path.back()))) path.remove_suffix(1);
  return MonospaceMatch{std::string(out.substr(0, nl)), std::string(path)};
}

// The first call does the whole scan and may block on the child process; later calls return the
// same list.
const std::vector<InstalledFontFile>& installed_font_files() {
  static const std::vector<InstalledFontFile> files =
      scan_font_files(font_scan_inputs_from_environment());
  return files;
}

const std::optional<MonospaceMatch>& monospace_match() {
  static const std::optional<MonospaceMatch> match = [] {
    kiv::ChildCommand cmd;
    cmd.program = "fc-match";
    cmd.arguments = {"--format=%{family[0]}\n%{file}", "monospace"};
    cmd.capture_stderr = false;
    cmd.time_limit = std::chrono::seconds(20);
    kiv::ChildRun run = kiv::run_child_process(cmd);
    if (run.outcome == kiv::ChildOutcome::failed) return std::optional<MonospaceMatch>{};
    return parse_monospace_match(run.stdout_bytes);
  }();
  return match;
}

// Fragments must be in key form, lower case without spaces or dots, or they cannot match. Files
// are ordered by the first fragment they contain: with "inter", "dejavu", a file keyed "interttf"
// comes before "dejavusansttf" wherever the scan found it.
std::vector<std::string> find_font_files(const std::vector<InstalledFontFile>& files,
                                         const std::vector<std::string_view>& fragments) {
  std::vector<std::pair<size_t, const InstalledFontFile*>> matches;
  for (const InstalledFontFile& f : files)
    for (size_t i = 0; i < fragments.size(); ++i)
      if (f.key.find(fragments[i]) != std::string::npos) {
        matches.emplace_back(i, &f);
        // Stopping at the first matching fragment lists a file once, at its best rank.
        break;
      }
  // The stable sort keeps scan order among files that match the same fragment.
  std::stable_sort(matches.begin(), matches.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& m : matches) out.push_back(m.second->path);
  return out;
}

std::vector<std::string> find_font_files(const std::vector<std::string_view>& fragments) {
  return find_font_files(installed_font_files(), fragments);
}

}  // namespace oskel
