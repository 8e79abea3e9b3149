#pragma once
// settings.json: every key read by itself with its own default, unknown keys
// carried along, one-time migrations reported so the caller saves them back.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "kiv-keys/capture_slots.h"
#include "kiv-keys/key_bindings.h"

namespace kiv::core {

using Json = nlohmann::ordered_json;
using keys::ChordList;

struct Settings {
  std::string accent = "amber";
  bool always_on_top = true;
  bool analytics = true;
  std::string analytics_id;
  ChordList annotate_out;
  ChordList capture;
  bool check_updates = true;
  bool clean_transcripts = true;
  std::string cleanup_provider;
  double contrast = 50;
  std::string dark_theme = "paper";
  std::string density = "comfortable";
  ChordList dictate_capture;
  std::string dictionary;
  bool dock = true;
  ChordList draw_capture;
  ChordList edit_capture;
  std::vector<std::string> fn_conflict_dismissed;
  bool fn_dictate = false;
  std::string font = "system";
  bool keep_dictations = false;
  std::string light_theme = "paper";
  std::string locale = "system";
  std::string motion = "balanced";
  ChordList note_capture;
  bool notify = false;
  std::string onboard_step;
  std::string onboarded_build;
  bool reduce_motion = false;
  std::string scheme = "system";
  bool screen_asked = false;
  std::string send_target;
  keys::KeyBindings shortcuts = keys::default_key_bindings();
  bool show_done = true;
  std::string snippets;
  std::map<std::string, std::string> speech_models;
  bool suggest_tags = false;
  std::string transcribe_provider = "auto";
  std::string tray_icon = "drov";
  std::string vault_path;
  ChordList voice_capture;
  std::string weight = "regular";
  double zoom = 1.0;
  // Keys this version does not know, in the order the next save writes them.
  Json extra = Json::object();

  bool operator==(const Settings&) const = default;
};

struct LoadedSettings {
  Settings settings;
  bool damaged = false;     // the file was there but could not be used as JSON
  bool needs_save = false;  // a migration only a save makes lasting
};

LoadedSettings load_settings(const std::filesystem::path& path);
LoadedSettings parse_settings_text(std::string_view text);
Settings settings_from_object(const Json& object);
Json settings_to_json(const Settings& settings);
// The bytes save_settings writes: indented JSON and one line feed.
std::string settings_file_text(const Settings& settings);
Result<void> save_settings(const Settings& settings, const std::filesystem::path& path,
                           bool keep_damaged_copy);

std::filesystem::path settings_vault_path(const Settings& settings);
// A vault folder typed by hand, trimmed: an absolute path, or one under the
// home folder written with "~" (expanded). Nothing for anything else — a
// relative path would depend on where Kiv was started.
std::optional<std::string> typed_vault_path(std::string_view typed);
// KIV_VAULT when set and not empty, else the settings' vault folder (loaded
// from settings_path() by the form without settings).
std::filesystem::path vault_dir(const Settings& settings);
std::filesystem::path vault_dir();
std::string onboarded_build(const Json& object);
Json string_map_to_json(const std::map<std::string, std::string>& map);

// The seven capture slots of a record in slot order, and back.
keys::CaptureSlots capture_slots(const Settings& settings);
void set_capture_slots(Settings& settings, const keys::CaptureSlots& slots);

// Gives dictation its chord when the onboarding window reaches that step; the
// caller saves.
void assign_onboarding_dictation_chord(Settings& settings);

}  // namespace kiv::core
