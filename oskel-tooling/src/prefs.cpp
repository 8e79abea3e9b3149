/*
 * Keeps an app's preferences as one JSON object in prefs.json under a per-app folder. Loading
 * works out the path from the environment and the app name, then reads the file into a key-value
 * map; a missing or unreadable file gives an empty map, and one that is not a JSON object is also
 * moved aside. Saving writes the whole map to a temporary file and renames it over the target, so
 * a reader finds either the old contents or the new.
 */
#include "oskel-tooling/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/utf8.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace oskel {

namespace fs = std::filesystem;

namespace {

bool replaced_in_folder_name(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  return c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
         c == '\\' || c == '|';
}

bool white_space_or_dot(char32_t c) {
  return c == '.' || kiv::unicode::is_white_space(c);
}

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to the empty string counts as unset.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

void set_aside(const fs::path& path, const std::string& bytes) {
  fs::path bad = path;
  bad += ".bad";
  std::error_code error;
  fs::rename(path, bad, error);
  // Where the rename fails, the bytes already read are written out as a copy and the original
  // stays in place.
  if (error) std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes `bytes` to `path` whole, flushed to the device; the error text of
// the first step that failed.
std::optional<std::string> write_synced(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  std::optional<std::string> failure;
  while (!bytes.empty() && !failure) {
    // write may take fewer bytes than asked, so the loop drops what was written and goes on with
    // the rest.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure = written < 0 ? std::strerror(errno) : "nothing was written";
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  if (!failure && ::fsync(fd) != 0) failure = std::strerror(errno);
  if (::close(fd) != 0 && !failure) failure = std::strerror(errno);
  return failure;
}

// Writers in other processes use their own temporary names (the process id
// is in it), and each save of this one its own number.
fs::path temporary_beside(const fs::path& target) {
  static std::atomic<std::uint64_t> saves{0};
  fs::path temporary = target;
  temporary += "." + std::to_string(::getpid()) + "." + std::to_string(saves.fetch_add(1)) + ".tmp";
  return temporary;
}

}  // namespace

// "a/b. " becomes "a_b": trailing dots and white space go after the replacement. A name of only
// those, such as "..", gives "app", so the folder stays below the base.
std::string prefs_folder_name(std::string_view app_name) {
  std::string name;
  std::string_view rest = app_name;
  while (!rest.empty()) {
    const kiv::Utf8Step step = kiv::decode_utf8_step(rest);
    if (replaced_in_folder_name(step.code_point))
      name += '_';
    else if (step.valid)
      name.append(rest.substr(0, step.length));
    else
      kiv::append_utf8(name, kiv::kReplacementCharacter);
    rest.remove_prefix(step.length);
  }
  const std::string_view kept =
      kiv::unicode::trim(name, white_space_or_dot, kiv::unicode::Ends::end);
  return kept.empty() ? "app" : std::string(kept);
}

std::optional<fs::path> prefs_path(std::string_view app_name) {
  std::optional<fs::path> base;
  // OSKEL_PREFS_DIR is taken as it stands, while a relative XDG_CONFIG_HOME is passed over in
  // favour of HOME.
  if (auto dir = env("OSKEL_PREFS_DIR")) {
    base = *dir;
  } else if (auto xdg = env("XDG_CONFIG_HOME"); xdg && xdg->starts_with("/")) {
    base = *xdg;
  } else if (auto home = env("HOME")) {
    base = fs::path(*home) / ".config";
  }
  if (!base) return std::nullopt;
  return *base / prefs_folder_name(app_name) / "prefs.json";
}

Prefs read_prefs_file(const fs::path& path) {
  Prefs prefs{path, {}};
  std::ifstream file(path, std::ios::binary);
  if (!file) return prefs;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return prefs;
  const std::string bytes = text.str();
  const auto parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  // An empty file fails to parse as well, so it too is set aside.
  if (parsed.is_discarded() || !parsed.is_object()) {
    set_aside(path, bytes);
    return prefs;
  }
  for (const auto& [key, value] : parsed.items()) prefs.values.emplace(key, value);
  return prefs;
}

Prefs load_prefs(std::string_view app_name) {
  const auto path = prefs_path(app_name);
  if (!path) return {};
  return read_prefs_file(*path);
}

std::optional<float> prefs_get_number(const Prefs& prefs, const std::string& key) {
  const auto found = prefs.values.find(key);
  if (found == prefs.values.end() || !found->second.is_number()) return std::nullopt;
  return static_cast<float>(found->second.get<double>());
}

kiv::Result<void> prefs_set_number(Prefs& prefs, const std::string& key, float value) {
  // JSON has no NaN or infinity, so these are stored as null, which prefs_get_number reports as no
  // value. The map changes before the save, so after a failed save the new value is in memory
  // only.
  prefs.values[key] =
      std::isfinite(value) ? nlohmann::json(static_cast<double>(value)) : nlohmann::json(nullptr);
  return save_prefs(prefs);
}

kiv::Result<void> prefs_remove(Prefs& prefs, const std::string& key) {
  // Removing a key that is not there succeeds without touching the file.
  if (prefs.values.erase(key) == 0) return {};
  return save_prefs(prefs);
}

kiv::Result<void> save_prefs(const Prefs& prefs) {
  // Without a path the values live in memory only, and this counts as success.
  if (!prefs.path) return {};
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : prefs.values) object[key] = value;
  std::error_code error;
  fs::create_directories(prefs.path->parent_path(), error);
  if (error) return kiv::fail(kiv::ErrorKind::io, error.message());
  const fs::path temporary = temporary_beside(*prefs.path);
  auto failure = write_synced(temporary, object.dump(2));
  // Reached only once the bytes are synced. The temporary lies in the target's folder, so the
  // rename stays on one file system and replaces the old file in one step.
  if (!failure && ::rename(temporary.c_str(), prefs.path->c_str()) != 0)
    failure = std::strerror(errno);
  if (!failure) return {};
  ::unlink(temporary.c_str());
  return kiv::fail(kiv::ErrorKind::io, *failure);
}

std::pair<float, float> playground_prefs_load(std::string_view app_name) {
  const Prefs prefs = load_prefs(app_name);
  return {prefs_get_number(prefs, "playground_sidebar_w").value_or(200),
          prefs_get_number(prefs, "playground_side_w").value_or(264)};
}

}  // namespace oskel
