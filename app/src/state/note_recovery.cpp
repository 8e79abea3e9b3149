#include "kiv-app/note_recovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/log.h"
#include "files/atomic_write.h"
#include "kiv-app/toasts.h"
#include "kiv-core/paths.h"
#include "kiv-core/vault_updates.h"
#include "kiv-i18n/translate.h"

namespace kiv::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "unsaved-";

}  // namespace

fs::path recovery_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const fs::path base = state && *state ? fs::path(state) : core::home_dir() / ".local" / "state";
  return base / "Kiv" / "recovery";
}

Result<fs::path> write_recovery_file(const fs::path& folder, std::string_view note_id,
                                     std::string_view text) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(ErrorKind::io, "can't make " + folder.string() + ": " + error.message());
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Only id characters reach the name: the id came from a file.
  std::string id;
  for (const char c : note_id)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) id += c;
  if (id.empty()) id = "note";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%013lld", static_cast<long long>(now));
    const fs::path path =
        folder / (std::string(kPrefix) + stamp + "-" + id + "-" + std::to_string(attempt) + ".md");
    if (fs::exists(path, error)) continue;
    KIV_TRY(files::write_file_atomic_keeping_mode(path, text));
    return path;
  }
  return fail(ErrorKind::io, "no free recovery file name in " + folder.string());
}

std::vector<fs::path> recovery_files(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kPrefix) && name.ends_with(".md") && it->is_regular_file(error))
      found.push_back(it->path());
  }
  // The moment leads the name with a fixed width: names sort by age.
  std::ranges::sort(found);
  return found;
}

void restore_recovered_notes(AppState& state) {
  if (state.tooling) return;
  if (!state.vault.cache) {
    log_line(kKivLogPrefix, "no vault: recovered text waits in " + recovery_folder().string());
    return;
  }
  bool restored = false;
  for (const fs::path& path : recovery_files(recovery_folder())) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) continue;
    auto created = core::create_text_note(state.vault, text.str(), "");
    if (!created) {
      log_line(kKivLogPrefix, "can't restore " + path.string() + ": " + created.error().message);
      continue;
    }
    std::error_code error;
    fs::remove(path, error);
    restored = true;
  }
  if (!restored) return;
  reload_notes(state);
  state.toast = Toast{i18n::i18n_translate(state.language, "editor.recovered"),
                      std::chrono::steady_clock::now() + kToastLifetime};
}

}  // namespace kiv::app
