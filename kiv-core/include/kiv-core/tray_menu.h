#pragma once
// The tray icon's menu and tooltip as plain data, computed from a snapshot of
// the application's state; the tray service turns them into the desktop's
// status-notifier menu.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-core/rfc3339.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-keys/capture_slots.h"

namespace kiv::core {

enum class CaptureStatus : std::uint8_t { starting = 0, live = 1, denied = 2, failed = 3 };

struct TrayCapture {
  keys::ChordList capture;
  keys::ChordList note;
  keys::ChordList voice;
  keys::ChordList draw;
  keys::ChordList annotate;
  keys::ChordList dictate;
};

struct TrayState {
  std::string product;
  std::vector<NoteRef> notes;
  std::vector<std::string> dictations;  // newest first, at most 10
  TrayCapture capture;
  Instant now;
  std::int64_t local_offset_seconds = 0;
  i18n::UiLanguage language = 0;
  CaptureStatus capture_status = CaptureStatus::starting;
  int autostart = 0;  // 0 not available, 1 on, 2 off; anything else counts as 0
};

enum class TrayCommandKind : std::uint8_t {
  show_main = 0,
  open_note = 4,
  copy_note = 5,
  mark_done = 6,
  archive_note = 7,
  new_note = 8,
  quick_note = 9,
  voice_note = 10,
  draw = 11,
  annotate = 12,
  dictate = 13,
  copy_dictation = 14,
  open_vault = 15,
  open_settings = 16,
  set_autostart = 17,
  quit = 18,
  none = 255,
};

struct TrayCommand {
  TrayCommandKind kind = TrayCommandKind::none;
  std::string text{};  // the note id or the dictation text
  bool value = false;  // for set_autostart

  bool operator==(const TrayCommand&) const = default;
};

enum class TrayCheck : std::uint8_t { unchecked = 0, checked = 1, none = 2 };

struct TrayItem {
  std::optional<std::string> label{};  // none: a separator
  std::vector<TrayItem> children{};
  std::optional<std::string> hint{};
  std::optional<std::string> detail{};
  std::optional<std::string> accelerator{};
  TrayCommand command{};
  bool menu_accelerator = true;
  bool enabled = true;
  TrayCheck check = TrayCheck::none;

  bool operator==(const TrayItem&) const = default;
};

struct TrayTooltip {
  std::string badge;
  std::string tooltip;
};

std::vector<TrayItem> tray_menu(const TrayState& state);
TrayTooltip tray_tooltip(const TrayState& state);
void remember_recent_dictation(std::vector<std::string>& dictations, std::string_view text);

std::string tray_note_label(const NoteRecord& note);
std::string tray_note_detail(const NoteRecord& note, Instant now, std::int64_t local_offset_seconds,
                             i18n::UiLanguage language);
// The words joined by single blanks, cut to `limit` UTF-16 units with "…".
std::string short_label(std::string_view text, std::size_t limit);
std::optional<std::string> key_accelerator_name(std::string_view key);
std::optional<std::string> modifier_accelerator_name(std::string_view modifier);

}  // namespace kiv::core
