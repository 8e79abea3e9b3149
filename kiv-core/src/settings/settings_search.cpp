/*
 * Builds the searchable list of settings and matches queries against it in every interface
 * language. settings_search_entries lays out the entries from the fixed tables and the caller's
 * voice rows; settings_search joins each entry's translated texts and keeps the entries that
 * contain all the query words. Query and texts both pass through normalize_search_text, so they
 * are compared in the same form. Hits whose label starts with the query come first, and otherwise
 * the list order stands.
 */
#include "kiv-core/settings_search.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "kiv-i18n/translate.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

// Indexed by an entry's page number, so the order here is tied to the page values in the rows
// below. A page outside 0 to 6 makes the at() call in search_text throw.
constexpr std::array<const char*, 7> kPageTitleKeys = {
    "settings.page.general", "settings.capture",    "settings.page.voice",  "settings.appearance",
    "settings.page.menubar", "settings.page.vault", "settings.page.privacy"};

struct FixedRow {
  const char* id;
  const char* label_key;
  int page;
  const char* hint_key;  // nullptr: none
};

// Row order is the order of the results, and settings_search_entries cuts this table into slices
// by id. A row placed between "keep-dictations" and "speech", or between "suggest-tags" and
// "scheme", would fall in no slice and never be found. Ids may repeat, as "speech" does; a search
// then returns at most one of those rows.
constexpr FixedRow kFixedRows[] = {
    {"login", "settings.login", 0, "settings.loginHint"},
    {"language", "settings.language", 0, nullptr},
    {"setup", "settings.replay", 0, "settings.replayHint"},
    {"show-done", "settings.showDoneLabel", 0, "settings.showDoneDetail"},
    {"notify", "settings.notifyLabel", 0, "settings.notifyDetail"},
    {"updates", "settings.updates", 0, "update.from"},
    {"auto-update", "update.auto", 0, "settings.autoUpdateHint"},
    {"capture", "settings.selection", 1, "settings.captureHint"},
    {"annotate", "settings.annotate", 1, "settings.annotateHint"},
    {"note", "settings.quickNote", 1, "settings.noteHint"},
    {"voice", "settings.voice", 1, "settings.voiceHint"},
    {"draw", "settings.draw", 1, "settings.drawHint"},
    {"voice-edit", "settings.voiceEdit", 1, "settings.voiceEditHint"},
    {"dictate", "settings.dictateHold", 1, "settings.dictateRowHint"},
    {"keep-dictations", "settings.keepDictations", 1, "settings.keepDictationsHint"},
    {"speech", "voiceAi.tab.transcribe", 2, "settings.speechHint"},
    {"speech", "voiceAi.tab.cleanup", 2, "settings.speechHint"},
    {"speech", "voiceAi.group.cloud", 2, "settings.gatewayHint"},
    {"speech-cleanup-clean", "voiceAi.clean", 2, "voiceAi.cleanHint"},
    {"speech-sort", "voiceAi.sort", 2, nullptr},
    {"dictionary", "voiceAi.dictionary", 2, "voiceAi.dictionaryHint"},
    {"snippets", "voiceAi.snippets", 2, "voiceAi.snippetsHint"},
    {"suggest-tags", "voiceAi.suggestTags", 2, "voiceAi.suggestTagsHint"},
    {"scheme", "settings.colorScheme", 3, nullptr},
    {"theme", "settings.themes", 3, "settings.modesHint"},
    {"accent", "settings.accent", 3, "settings.accentHint"},
    {"contrast", "settings.contrast", 3, "settings.contrastHint"},
    {"zoom", "settings.size", 3, "settings.sizeHint"},
    {"font", "settings.font", 3, "settings.fontHint"},
    {"weight", "settings.weight", 3, nullptr},
    {"density", "settings.density", 3, "settings.densityHint"},
    {"motion", "settings.motion", 3, "settings.motionHint"},
    {"reduce-motion", "settings.reduceMotion", 3, "settings.reduceMotionDetail"},
    {"tray", "settings.menuBar", 4, "settings.trayHint"},
    {"dock", "settings.dock", 4, "settings.dockHint"},
    {"on-top", "settings.alwaysOnTop", 4, "settings.alwaysOnTopHint"},
    {"vault", "settings.vault", 5, "settings.vaultHint"},
    {"skill", "settings.skill", 5, "settings.skillDetail"},
    {"cli", "settings.cli", 5, "settings.cliHint"},
    {"cli-link", "settings.cliLink", 5, "settings.cliLinkHint"},
    {"mcp", "settings.mcp", 5, "settings.mcpHint"},
    {"analytics", "settings.analytics", 6, "settings.analyticsDetail"},
    {"permissions", "settings.permissions", 6, "settings.permissionsHint"},
};

constexpr std::pair<const char*, const char*> kShortcutRows[] = {
    {"focusNext", "shortcut.focusNext"},
    {"focusPrev", "shortcut.focusPrev"},
    {"extendNext", "shortcut.extendNext"},
    {"extendPrev", "shortcut.extendPrev"},
    {"open", "shortcut.open"},
    {"dismiss", "shortcut.dismiss"},
    {"archive", "shortcut.archive"},
    {"delete", "shortcut.delete"},
    {"toggleView", "shortcut.toggleView"},
    {"compose", "shortcut.compose"},
    {"undo", "shortcut.undo"},
    {"cheatsheet", "shortcut.cheatsheet"},
    {"send", "shortcut.send"},
};

SettingsSearchEntry entry_of(const FixedRow& row) {
  SettingsSearchEntry entry{.id = row.id, .label_key = row.label_key, .page = row.page};
  // The check is needed because building a std::string from a null pointer is undefined.
  if (row.hint_key) entry.hint_key = row.hint_key;
  return entry;
}

// Copies the rows from first to last, both included. An unknown first adds nothing, and an unknown
// last runs on to the end of the table, so renaming an id in the table means updating the callers
// too.
void append_fixed(std::vector<SettingsSearchEntry>& out, std::string_view first,
                  std::string_view last) {
  bool inside = false;
  for (const FixedRow& row : kFixedRows) {
    if (row.id == first) inside = true;
    if (inside) out.push_back(entry_of(row));
    if (inside && row.id == last) return;
  }
}

// Works on code points so that a multi-byte character is tested as a whole. Runs of white space
// give no empty words, and a query of nothing but white space gives an empty list.
std::vector<std::string> words_of(std::string_view normalized) {
  std::vector<std::string> words;
  std::u32string points = detail::to_code_points(normalized);
  std::u32string word;
  for (char32_t c : points) {
    if (detail::is_white_space(c)) {
      if (!word.empty()) words.push_back(detail::to_utf8(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(detail::to_utf8(word));
  return words;
}

std::string search_text(const SettingsSearchEntry& entry, i18n::UiLanguage language) {
  std::string text = entry.literal.value_or("");
  auto add = [&](const std::optional<std::string>& key) {
    if (!key) return;
    // The space keeps a query word from matching across the seam between two texts.
    text += ' ';
    text += i18n::i18n_translate(language, *key);
  };
  add(entry.group_key);
  add(entry.label_key);
  add(entry.hint_key);
  // With the page title included, a search for a page's name finds every entry on that page.
  add(std::string(kPageTitleKeys.at(static_cast<std::size_t>(entry.page))));
  return normalize_search_text(text);
}

}  // namespace

// Lower-cases first and then composes, so "E" followed by a combining acute accent ends up equal
// to a single "é". If ICU reports an error, the lower-cased text is returned without composition,
// so search goes on working.
std::string normalize_search_text(std::string_view text) {
  std::string lowered = detail::to_lower(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return lowered;
  icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(lowered), status);
  if (U_FAILURE(status)) return lowered;
  std::string out;
  normalized.toUTF8String(out);
  return out;
}

std::string search_entry_label(const SettingsSearchEntry& entry, i18n::UiLanguage language) {
  std::string title = i18n::i18n_translate(language, entry.label_key);
  // A literal wins over a translated group name. A literal "Foo" with the title "Cleanup" gives
  // "Foo · Cleanup"; with neither set, the title stands alone.
  std::optional<std::string> prefix = entry.literal;
  if (!prefix && entry.group_key) prefix = i18n::i18n_translate(language, *entry.group_key);
  return prefix ? *prefix + " \u00b7 " + title : title;
}

std::vector<SettingsSearchEntry> settings_search_entries(const std::vector<VoiceOptionRow>& rows) {
  std::vector<SettingsSearchEntry> out;
  append_fixed(out, "login", "keep-dictations");
  // Only the first slice is in the list yet, and this changes the label on the copies, not in the
  // table.
  for (SettingsSearchEntry& entry : out)
    if (entry.id == "dictate") entry.label_key = "settings.dictateShortcut";
  for (const auto& [name, label_key] : kShortcutRows)
    out.push_back({.id = std::string("key-") + name,
                   .label_key = label_key,
                   .hint_key = "settings.inboxKeys",
                   .page = 1});
  append_fixed(out, "speech", "suggest-tags");
  // The outer loop puts transcribe rows before cleanup rows whatever order the caller used, and
  // keeps the caller's order within each tab. Rows with another tab name are dropped.
  for (const char* tab : {"transcribe", "cleanup"}) {
    for (const VoiceOptionRow& row : rows) {
      if (row.tab != tab) continue;
      SettingsSearchEntry entry{
          .id = "speech-" + row.tab + "-" + row.id,
          .label_key = row.tab == "cleanup" ? "voiceAi.tab.cleanup" : "voiceAi.tab.transcribe",
          .hint_key = row.search_text,
          .page = 2};
      // Only one of the two is set, and search_entry_label puts it in front of the tab's title to
      // tell the rows of one tab apart.
      if (row.group_key)
        entry.group_key = row.group_key;
      else
        entry.literal = row.display;
      out.push_back(std::move(entry));
    }
  }
  append_fixed(out, "scheme", "permissions");
  out.push_back({.id = "grant-microphone",
                 .label_key = "grant.microphone.title",
                 .hint_key = "grant.microphone.detail",
                 .page = 6});
  // This platform has no dock to show an icon in.
  std::erase_if(out, [](const SettingsSearchEntry& entry) { return entry.id == "dock"; });
  return out;
}

std::vector<SettingsSearchEntry> settings_search(const std::vector<SettingsSearchEntry>& entries,
                                                 std::string_view query) {
  std::vector<std::string> words = words_of(normalize_search_text(query));
  if (words.empty()) return {};
  std::string phrase;
  // Joining with single spaces lets a query typed as "dark   theme" match a label that starts with
  // "dark theme".
  for (const std::string& word : words) phrase += (phrase.empty() ? "" : " ") + word;

  std::vector<std::string> matched_ids;
  std::vector<std::pair<int, const SettingsSearchEntry*>> hits;
  for (const SettingsSearchEntry& entry : entries) {
    // An id is recorded only once it has matched, so a later entry with the same id still gets its
    // chance if the earlier one failed.
    if (std::find(matched_ids.begin(), matched_ids.end(), entry.id) != matched_ids.end()) continue;
    for (i18n::UiLanguage language = 0; language < i18n::kUiLanguageCount; ++language) {
      std::string text = search_text(entry, language);
      // All words must occur in the text of one language, in any order and also inside longer
      // words. Words found partly in one language and partly in another do not add up to a hit.
      bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return text.find(word) != std::string::npos;
      });
      if (!all) continue;
      matched_ids.push_back(entry.id);
      int rank = 1;
      // The label is tried in all languages, not just the one that matched, so the rank does not
      // depend on which language happened to match first.
      for (i18n::UiLanguage label_language = 0; label_language < i18n::kUiLanguageCount;
           ++label_language) {
        if (normalize_search_text(search_entry_label(entry, label_language)).starts_with(phrase)) {
          rank = 0;
          break;
        }
      }
      hits.emplace_back(rank, &entry);
      // One matching language is enough; going on would add the same entry again.
      break;
    }
  }
  // The sort has to be stable, since only the rank is compared and equal ranks must keep the list
  // order.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SettingsSearchEntry> out;
  for (const auto& [rank, entry] : hits) out.push_back(*entry);
  return out;
}

}  // namespace kiv::core
