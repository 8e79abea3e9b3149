/*
 * Turns settings into JSON text, writes that text to disk, and converts between the separate chord
 * fields and the slot array. save_settings creates the parent folder, copies a damaged file aside
 * if asked, and then replaces the file. settings_to_json lays the known keys over the extra
 * members that the reader kept, so unknown settings survive a load and save.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <system_error>

#include "files/atomic_write.h"
#include "kiv-core/settings.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;

Json chord_array(const ChordList& list) {
  Json array = Json::array();
  for (const std::string& text : list) array.push_back(text);
  return array;
}

Result<void> keep_damaged_copy_of(const fs::path& path) {
  std::error_code error;
  // Looks at the link itself, so a dangling link counts as present and is then refused as not a
  // regular file. A link to a regular file passes, and nothing at the path means there is nothing
  // to keep.
  fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return {};
  if (!fs::is_regular_file(fs::status(path, error)))
    return fail(ErrorKind::io, "cannot keep a copy of " + path.string() + ": not a regular file");
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 would give a negative count; the floor of 0 keeps a minus sign out of
  // the name.
  long long millis =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  fs::path copy = path;
  // Adds to the file name without a separator, so settings.json gets a neighbour such as
  // settings.json.broken-1700000000000.
  copy += ".broken-" + std::to_string(millis);
  if (!fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error))
    return fail(ErrorKind::io, "cannot keep a copy of " + path.string() + ": " + error.message());
  fs::permissions(copy, fs::status(path, error).permissions(), error);
  return {};
}

}  // namespace

Json string_map_to_json(const std::map<std::string, std::string>& map) {
  Json object = Json::object();
  for (const auto& [key, value] : map) object[key] = value;
  return object;
}

Json settings_to_json(const Settings& s) {
  Json out = s.extra.is_object() ? s.extra : Json::object();
  // JSON cannot express infinity or NaN, so those are written as null, which the reader does not
  // take as a number and replaces with its default.
  auto number = [](double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); };
  out["accent"] = s.accent;
  out["alwaysOnTop"] = s.always_on_top;
  out["analytics"] = s.analytics;
  out["analyticsId"] = s.analytics_id;
  out["analyticsOptInV1"] = true;
  out["annotateOut"] = chord_array(s.annotate_out);
  out["appearanceModesV1"] = true;
  out["capture"] = chord_array(s.capture);
  out["captureDefaultsV1"] = true;
  out["checkUpdates"] = s.check_updates;
  out["cleanTranscripts"] = s.clean_transcripts;
  out["cleanupProvider"] = s.cleanup_provider;
  out["contrast"] = number(s.contrast);
  out["darkTheme"] = s.dark_theme;
  out["density"] = s.density;
  out["dictateCapture"] = chord_array(s.dictate_capture);
  out["dictionary"] = s.dictionary;
  out["dock"] = s.dock;
  out["drawCapture"] = chord_array(s.draw_capture);
  out["editCapture"] = chord_array(s.edit_capture);
  out["fnConflictDismissed"] = chord_array(s.fn_conflict_dismissed);
  out["fnDictate"] = s.fn_dictate;
  out["font"] = s.font;
  out["fontMigrated"] = true;
  out["keepDictations"] = s.keep_dictations;
  out["lightTheme"] = s.light_theme;
  out["locale"] = s.locale;
  out["noteCapture"] = chord_array(s.note_capture);
  out["notify"] = s.notify;
  out["onboardStep"] = s.onboard_step;
  out["onboardedBuild"] = s.onboarded_build;
  out["reduceMotion"] = s.reduce_motion;
  out["motion"] = s.motion;
  out["scheme"] = s.scheme;
  out["screenAsked"] = s.screen_asked;
  out["sendTarget"] = s.send_target;
  out["shortcuts"] = string_map_to_json(s.shortcuts);
  out["showDone"] = s.show_done;
  out["snippets"] = s.snippets;
  out["speechModels"] = string_map_to_json(s.speech_models);
  out["speechProvidersV1"] = true;
  out["suggestTags"] = s.suggest_tags;
  // Repeats the light theme, which the reader falls back on when lightTheme is missing or not an
  // allowed name.
  out["theme"] = s.light_theme;
  out["transcribeProvider"] = s.transcribe_provider;
  out["trayIcon"] = s.tray_icon;
  out["vaultPath"] = s.vault_path;
  out["voiceCapture"] = chord_array(s.voice_capture);
  out["weight"] = s.weight;
  out["zoom"] = number(s.zoom);
  return out;
}

// The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw and
// the save would be lost.
std::string settings_file_text(const Settings& settings) {
  return settings_to_json(settings).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Result<void> save_settings(const Settings& settings, const fs::path& path, bool keep_damaged_copy) {
  std::error_code error;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), error);
    if (error)
      return fail(ErrorKind::io,
                  "cannot create " + path.parent_path().string() + ": " + error.message());
  }
  // The copy has to come before the write, which would otherwise replace the very content it is
  // meant to keep.
  if (keep_damaged_copy) KIV_TRY(keep_damaged_copy_of(path));
  return files::write_file_atomic(path, settings_file_text(settings));
}

// Slots are told apart by position alone, so this order must agree with the indexes used in
// set_capture_slots; a mismatch would swap chords between actions.
keys::CaptureSlots capture_slots(const Settings& s) {
  return {s.capture,      s.voice_capture,   s.draw_capture, s.note_capture,
          s.annotate_out, s.dictate_capture, s.edit_capture};
}

void set_capture_slots(Settings& s, const keys::CaptureSlots& slots) {
  s.capture = slots[keys::kCaptureSlot];
  s.voice_capture = slots[keys::kVoiceSlot];
  s.draw_capture = slots[keys::kDrawSlot];
  s.note_capture = slots[keys::kNoteSlot];
  s.annotate_out = slots[keys::kAnnotateSlot];
  s.dictate_capture = slots[keys::kDictateSlot];
  s.edit_capture = slots[keys::kEditSlot];
}

// An existing dictation chord is kept. An empty slot gets Control+Option+S, or Control+Option+J if
// another slot's list is just the S chord and none is just the J chord. If both are taken, S is
// used, and set_capture_chord receives the slots in every case.
void assign_onboarding_dictation_chord(Settings& settings) {
  keys::CaptureSlots slots = capture_slots(settings);
  auto taken_by_other = [&](const char* chord) {
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (i != keys::kDictateSlot && slots[i] == ChordList{chord}) return true;
    return false;
  };
  ChordList dictate = slots[keys::kDictateSlot];
  if (dictate.empty()) {
    dictate = {"Control+Option+S"};
    if (taken_by_other("Control+Option+S") && !taken_by_other("Control+Option+J"))
      dictate = {"Control+Option+J"};
  }
  set_capture_slots(settings, keys::set_capture_chord(slots, keys::kDictateSlot, dictate));
  settings.fn_dictate = false;
}

}  // namespace kiv::core
