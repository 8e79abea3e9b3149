/*
 * Turns settings JSON into a usable Settings value whatever the input held: small typed helpers
 * fall back when a member is missing, has the wrong type or is not an allowed choice.
 * load_settings reads the file, parse_settings_text parses it and sets the two flags, and
 * settings_from_object fills the fields and gathers unknown members into extra. Text that does not
 * parse can still yield its vault path. The vault_dir functions put the KIV_VAULT environment
 * variable ahead of the stored path.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "base/file_read.h"
#include "json/json.h"
#include "kiv-core/paths.h"
#include "kiv-core/settings.h"
#include "settings/settings_keys.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

constexpr std::array<std::string_view, 6> kThemes = {"paper", "ink",  "midnight",
                                                     "moss",  "rose", "mono"};
constexpr std::array<std::string_view, 16> kLocales = {"system", "en", "hi", "es", "fr", "de",
                                                       "pt",     "it", "nl", "pl", "ru", "tr",
                                                       "ja",     "ko", "zh", "id"};

// The pointer refers into the object itself, so it must not outlive the object or a change to it.
// A member holding JSON null still gives a non-null pointer, which is why callers test the type as
// well.
const Json* member(const Json& object, std::string_view key) {
  auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

bool is_true(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value && value->is_boolean() && value->get<bool>();
}

// The match is exact, case included, and an unlisted string is treated like a missing one, so
// taking a name out of a list silently moves its users to the fallback.
template <std::size_t N>
std::string choice(const Json& object, std::string_view key,
                   const std::array<std::string_view, N>& allowed, std::string_view fallback) {
  const Json* value = member(object, key);
  if (value && value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (std::find(allowed.begin(), allowed.end(), text) != allowed.end()) return text;
  }
  return std::string(fallback);
}

std::string text(const Json& object, std::string_view key, std::string_view fallback = "") {
  const Json* value = member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

double number(const Json& object, std::string_view key, double fallback) {
  const Json* value = member(object, key);
  return value && value->is_number() ? value->get<double>() : fallback;
}

bool flag(const Json& object, std::string_view key, bool fallback) {
  const Json* value = member(object, key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

// Cuts valid UTF-8 after `limit` Unicode scalar values.
std::string first_scalars(std::string text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted and the cut
    // never splits a character. With limit 1, a two-byte letter followed by "a" is cut at index 2,
    // where the second lead byte sits.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == limit) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// Checks only the 8-4-4-4-12 layout of hex digits in either letter case, not the version bits. The
// final length test rejects anything after the 36th character.
bool is_uuid_form(std::string_view id) {
  constexpr std::array<std::size_t, 5> kGroups = {8, 4, 4, 4, 12};
  std::size_t at = 0;
  for (std::size_t group = 0; group < kGroups.size(); ++group) {
    if (group > 0) {
      if (at >= id.size() || id[at] != '-') return false;
      ++at;
    }
    for (std::size_t i = 0; i < kGroups[group]; ++i, ++at)
      if (at >= id.size() || !std::isxdigit(static_cast<unsigned char>(id[at]))) return false;
  }
  return at == id.size();
}

std::vector<std::string> string_list(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_array()) return {};
  std::vector<std::string> out;
  for (const Json& entry : *value) {
    // One entry of the wrong type discards the whole list instead of being skipped; string_map
    // does the same.
    if (!entry.is_string()) return {};
    out.push_back(entry.get<std::string>());
  }
  return out;
}

std::map<std::string, std::string> string_map(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_object()) return {};
  std::map<std::string, std::string> out;
  for (const auto& [name, entry] : value->items()) {
    if (!entry.is_string()) return {};
    out[name] = entry.get<std::string>();
  }
  return out;
}

double round_half_away(double value) {
  return std::round(value);
}

// Removing a known key moves the object's last member into its place rather
// than shifting the rest, so extra keys keep this exact order on the next save.
Json extra_keys(const Json& object) {
  std::vector<std::pair<std::string, Json>> members;
  for (const auto& [name, value] : object.items()) members.emplace_back(name, value);
  // With members a, theme, b, c, removing theme puts c into its slot and leaves a, c, b. A
  // different order of known keys could therefore leave the extra members in a different order.
  for (std::string_view known : kKnownSettingsKeys) {
    auto found = std::find_if(members.begin(), members.end(),
                              [&](const auto& entry) { return entry.first == known; });
    if (found == members.end()) continue;
    // When the match is itself the last member it is only popped, which avoids moving a value onto
    // itself.
    if (std::next(found) != members.end()) *found = std::move(members.back());
    members.pop_back();
  }
  Json extra = Json::object();
  // Names from one parsed object are unique already.
  for (auto& [name, value] : members) json::append_new_member(extra, name, std::move(value));
  return extra;
}

// Keeps the vault folder of a file that no longer parses: it is the one
// setting whose loss would make the user's notes seem to vanish.
std::optional<std::string> salvage_vault_path(std::string_view text) {
  // Takes the first place the quoted key appears, at any nesting depth, and gives up if no colon
  // and string follow it. The 11 added below is the length of the key with its two quotes.
  std::size_t at = text.find("\"vaultPath\"");
  if (at == std::string_view::npos) return std::nullopt;
  at += 11;
  auto skip_space = [&] {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
      ++at;
  };
  skip_space();
  if (at >= text.size() || text[at] != ':') return std::nullopt;
  ++at;
  skip_space();
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  std::size_t start = ++at;
  while (at < text.size() && text[at] != '"') {
    // Steps over the escaped character as well, so an escaped quote inside the path does not end
    // the scan.
    if (text[at] == '\\') {
      if (at + 1 >= text.size()) return std::nullopt;
      ++at;
    }
    ++at;
  }
  // The raw slice goes back into quotes and through the JSON parser so that its escapes are
  // decoded; a bad escape gives nullopt instead of a wrong folder.
  std::string quoted = "\"" + std::string(text.substr(start, at - start)) + "\"";
  Json decoded = Json::parse(quoted, nullptr, false);
  if (decoded.is_discarded() || !decoded.is_string()) return std::nullopt;
  std::string path = decoded.get<std::string>();
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace

// A string in onboardedBuild wins, even an empty one. Otherwise onboardedV1 decides: false gives
// "", and true gives onboardSeenBuild if that is a non-empty string, or else "*".
std::string onboarded_build(const Json& object) {
  if (const Json* build = member(object, "onboardedBuild"); build && build->is_string())
    return build->get<std::string>();
  const Json* v1 = member(object, "onboardedV1");
  if (v1 && v1->is_boolean()) {
    if (!v1->get<bool>()) return "";
    const Json* seen = member(object, "onboardSeenBuild");
    if (seen && seen->is_string() && !seen->get_ref<const std::string&>().empty())
      return seen->get<std::string>();
    return "*";
  }
  // An object salvaged from damaged text holds vaultPath, so it is not empty and gives "*", while
  // a missing file gives "".
  return object.empty() ? "" : "*";
}

Settings settings_from_object(const Json& object) {
  Settings s;
  set_capture_slots(s, keys::read_capture_slots(object));

  std::string theme = choice(object, "theme", kThemes, "paper");
  // Each theme is the fallback for the next, so these reads must stay in order. With only theme
  // set to "moss", light and dark both become "moss"; with lightTheme "rose" added, dark becomes
  // "rose" too.
  s.light_theme = choice(object, "lightTheme", kThemes, theme);
  s.analytics_id = text(object, "analyticsId");
  s.font =
      choice(object, "font",
             std::array<std::string_view, 5>{"geist", "system", "serif", "news", "mono"}, "system");
  // "geist" stands only once fontMigrated is true. settings_to_json writes that marker on every
  // save, so "geist" chosen after that is kept.
  if (s.font == "geist" && !is_true(object, "fontMigrated")) s.font = "system";

  s.vault_path = text(object, "vaultPath");
  s.zoom = number(object, "zoom", 1.0);
  s.accent =
      choice(object, "accent",
             std::array<std::string_view, 5>{"amber", "ink", "moss", "cobalt", "rose"}, "amber");
  s.always_on_top = flag(object, "alwaysOnTop", true);
  s.analytics = flag(object, "analytics", true);
  if (!is_uuid_form(s.analytics_id)) s.analytics_id.clear();

  s.check_updates = flag(object, "checkUpdates", true);
  s.clean_transcripts = flag(object, "cleanTranscripts", true);
  s.cleanup_provider = text(object, "cleanupProvider");
  // Clamped to 0 to 100 and then made whole: 130 gives 100 and 49.5 gives 50.
  s.contrast = round_half_away(std::clamp(number(object, "contrast", 50), 0.0, 100.0));
  s.dark_theme = choice(object, "darkTheme", kThemes, s.light_theme);
  s.density = choice(object, "density", std::array<std::string_view, 2>{"comfortable", "compact"},
                     "comfortable");
  s.dictionary = first_scalars(text(object, "dictionary"), 4000);
  s.dock = flag(object, "dock", true);
  s.fn_conflict_dismissed = string_list(object, "fnConflictDismissed");
  s.keep_dictations = flag(object, "keepDictations", false);
  s.locale = choice(object, "locale", kLocales, "system");
  s.motion = choice(object, "motion",
                    std::array<std::string_view, 3>{"snappy", "balanced", "smooth"}, "balanced");
  s.notify = flag(object, "notify", false);
  s.onboard_step = text(object, "onboardStep");
  s.onboarded_build = onboarded_build(object);
  s.reduce_motion = flag(object, "reduceMotion", false);
  s.scheme = choice(object, "scheme", std::array<std::string_view, 3>{"system", "light", "dark"},
                    "system");
  s.screen_asked = is_true(object, "screenAsked");
  s.send_target = text(object, "sendTarget");
  s.shortcuts = keys::read_key_bindings(member(object, "shortcuts"));
  s.show_done = flag(object, "showDone", true);
  s.snippets = first_scalars(text(object, "snippets"), 20000);
  s.speech_models = string_map(object, "speechModels");
  s.suggest_tags = flag(object, "suggestTags", false);
  s.transcribe_provider = text(object, "transcribeProvider", "auto");
  s.tray_icon = choice(
      object, "trayIcon",
      std::array<std::string_view, 6>{"drov", "shift", "inbox", "pin", "dot", "fold"}, "drov");
  s.fn_dictate = false;

  if (s.vault_path.empty()) s.vault_path = default_vault_dir();
  s.weight =
      choice(object, "weight", std::array<std::string_view, 2>{"regular", "medium"}, "regular");
  // Rounds to tenths before clamping: 1.26 becomes 12.6, then 13, then 1.3, while 0.3 ends at 0.8
  // and 9 at 1.5.
  s.zoom = std::clamp(round_half_away(s.zoom * 10) / 10, 0.8, 1.5);
  s.extra = extra_keys(object);
  return s;
}

// In the result, the second value marks text that did not parse and the third asks for a save. A
// save is wanted while captureDefaultsV1 is not true or "geist" still lacks fontMigrated;
// settings_to_json writes both markers as true, so one save settles it.
LoadedSettings parse_settings_text(std::string_view text) {
  Result<Json> parsed = json::parse_json(text);
  if (!parsed) {
    Json salvaged = Json::object();
    if (auto vault = salvage_vault_path(text)) salvaged["vaultPath"] = *vault;
    return {settings_from_object(salvaged), true, false};
  }
  const Json& value = *parsed;
  if (!value.is_object()) return {settings_from_object(Json::object()), false, false};
  bool font_pending =
      member(value, "font") && *member(value, "font") == "geist" && !is_true(value, "fontMigrated");
  bool needs_save = font_pending || !is_true(value, "captureDefaultsV1");
  return {settings_from_object(value), false, needs_save};
}

LoadedSettings load_settings(const std::filesystem::path& path) {
  Result<std::string> text = read_regular_file(path);
  if (text) return parse_settings_text(*text);
  // A file that is not there is no damage: defaults come back with both flags clear, so there is
  // nothing to keep aside.
  if (text.error().kind == ErrorKind::not_found)
    return {settings_from_object(Json::object()), false, false};
  // Anything there that cannot be read as a file (a FIFO, a folder, no
  // permission, far too large) counts as damaged, so the next save keeps it
  // aside (or refuses) instead of writing over it.
  return {settings_from_object(Json::object()), true, false};
}

std::filesystem::path settings_vault_path(const Settings& settings) {
  const std::string& text = settings.vault_path;
  if (text.empty()) return {};
  if (text.starts_with("~/")) {
    std::string rest = text.substr(2);
    // Appending an empty path would leave a trailing separator, so "~/" gives the home folder
    // itself.
    return rest.empty() ? home_dir() : home_dir() / rest;
  }
  return text;
}

// Accepts only what ends up as an absolute path; whether the folder exists is not checked. With
// home /home/u, "~/notes" becomes /home/u/notes, while "notes", "~other/x" and empty input give
// nullopt.
std::optional<std::string> typed_vault_path(std::string_view typed) {
  std::string path(detail::trim(typed));
  if (path == "~" || path.starts_with("~/")) {
    const std::string home = home_dir().string();
    if (home.empty()) return std::nullopt;
    path = home + path.substr(1);
  }
  if (!path.starts_with('/')) return std::nullopt;
  return path;
}

std::filesystem::path vault_dir(const Settings& settings) {
  // An empty variable counts as unset. A set one is used exactly as given, without the "~/"
  // expansion that stored paths get.
  if (const char* vault = std::getenv("KIV_VAULT"); vault && *vault) return vault;
  return settings_vault_path(settings);
}

// Without KIV_VAULT this loads the settings file on every call; a caller that already holds
// settings can avoid the read with the other overload.
std::filesystem::path vault_dir() {
  if (const char* vault = std::getenv("KIV_VAULT"); vault && *vault) return vault;
  return settings_vault_path(load_settings(settings_path()).settings);
}

}  // namespace kiv::core
