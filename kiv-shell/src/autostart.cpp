#include "kiv-shell/autostart.h"

#include <cstdlib>
#include <system_error>

#include "base/file_read.h"
#include "base/running_executable.h"
#include "base/utf8.h"
#include "files/atomic_write.h"
#include "kiv-core/paths.h"
#include "kiv-shell/desktop_entry.h"

namespace kiv::shell {

std::filesystem::path running_executable() {
  return kiv::running_executable().value_or(std::filesystem::path());
}

std::filesystem::path autostart_entry_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path base =
      config && *config ? std::filesystem::path(config) : core::home_dir() / ".config";
  return base / "autostart" / "kiv.desktop";
}

AutostartState autostart_enabled(const std::filesystem::path& entry) {
  auto text = read_regular_file(entry);
  if (!text || !is_valid_utf8(*text)) return AutostartState::off;
  if (desktop_entry_value(*text, "Hidden") == "true") return AutostartState::off;
  if (desktop_entry_value(*text, "X-GNOME-Autostart-enabled") == "false")
    return AutostartState::off;
  return AutostartState::on;
}

std::string autostart_exec_field(std::string_view executable) {
  std::string text;
  for (char c : executable) {
    text += c;
    if (c == '%') text += '%';
  }
  static constexpr std::string_view kReserved = " \t\n\"'\\<>~|&;$*?#()`";
  if (text.find_first_of(kReserved) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The entry format reads a backslash as an escape once more.
  std::string out;
  for (char c : quoted) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

AutostartState set_autostart_for(const std::filesystem::path& executable, bool enable) {
  const std::filesystem::path entry = autostart_entry_path();
  std::error_code ignored;
  if (!enable) {
    std::filesystem::remove(entry, ignored);
    return autostart_enabled(entry);
  }
  std::filesystem::create_directories(entry.parent_path(), ignored);
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Kiv\n"
      "Exec=" +
      autostart_exec_field(decode_utf8_lossy(executable.native())) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  (void)files::write_file_atomic(entry, text);  // the read-back state reports a failure
  return autostart_enabled(entry);
}

AutostartState set_autostart(bool enable) {
  const std::filesystem::path executable = running_executable();
  if (executable.empty()) return AutostartState::unavailable;
  return set_autostart_for(executable, enable);
}

}  // namespace kiv::shell
