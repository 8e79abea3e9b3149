/*
 * Works out the small texts around the stage, such as titles, key hints and slugs, and settles
 * related choices: which trigger leads, which story a typed name means and which saved widths are
 * usable. The functions keep no state between calls and work from their arguments alone. Story
 * lookup falls back on the slug made here, so a change to the slug rule also changes which names
 * are found.
 */
#include "oskel-playground/side_texts.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "kiv_unicode/case_mapping.h"
#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"

namespace oskel {

// Puts the trigger with the replay key at the front and keeps the others in order. An entry's own
// replay trigger keeps its label; the stock one is added only when there is none.
std::vector<PlaygroundTrigger> replay_first(std::vector<PlaygroundTrigger> triggers) {
  const auto own = std::find_if(triggers.begin(), triggers.end(),
                                [](const PlaygroundTrigger& t) { return t.key == kReplayKey; });
  PlaygroundTrigger replay{kReplayKey, "Replay"};
  if (own != triggers.end()) {
    // Copied out before the erase, which invalidates the iterator.
    replay = *own;
    triggers.erase(own);
  }
  triggers.insert(triggers.begin(), std::move(replay));
  return triggers;
}

// Splits at the last slash: "Forms/Inputs/Text" gives the group "Forms › Inputs" and the title
// "Text". A name without a slash is grouped by its kind.
EntryTitle entry_title(std::string_view name, EntryKind kind) {
  const std::size_t last = name.rfind('/');
  if (last == std::string_view::npos)
    return {kind == EntryKind::scene ? "Scenes" : "Pages", std::string(name)};
  std::string group;
  // While start is not past the last slash, find has a slash to return. For "A/B/C" start goes 0,
  // 2, 4 and the loop ends, leaving "C" for the title.
  for (std::size_t start = 0; start <= last;) {
    const std::size_t slash = name.find('/', start);
    if (!group.empty()) group += " \u203a ";
    group += name.substr(start, slash - start);
    start = slash + 1;
  }
  return {group, std::string(name.substr(last + 1))};
}

namespace {

// Keeps a key and its word together when the hint wraps.
constexpr std::string_view kNbsp = "\u00a0";

std::string hint_part(std::string_view key, std::string_view word) {
  return std::string(key) + std::string(kNbsp) + std::string(word);
}

}  // namespace

std::string key_hint(PlaygroundFocusRegion region, std::size_t variants, bool side_has_focusables) {
  std::vector<std::string> parts;
  switch (region) {
    case PlaygroundFocusRegion::stage:
      parts = {"Keys go to the story", hint_part("Esc", "stories")};
      break;
    case PlaygroundFocusRegion::side:
      parts.push_back(hint_part("↑↓", "controls"));
      // No variants add no hint, and the range stops at nine: 12 variants still read "1–9".
      if (variants == 1) parts.push_back(hint_part("1", "variant"));
      if (variants >= 2)
        parts.push_back(
            hint_part("1\u2013" + std::to_string(std::min<std::size_t>(variants, 9)), "variants"));
      parts.push_back(hint_part("Esc", "stories"));
      break;
    case PlaygroundFocusRegion::browser:
      parts = {hint_part("↑↓", "stories"), hint_part("←→", "groups"), hint_part("/", "filter")};
      if (side_has_focusables) parts.push_back(hint_part("Tab", "controls"));
      parts.push_back(hint_part("Esc", "back"));
      break;
  }
  std::string text;
  for (const std::string& part : parts) {
    // The space before the dot does not break, so a wrapped line ends with the dot instead of
    // starting with it.
    if (!text.empty()) text += "\u00a0\u00b7 ";
    text += part;
  }
  return text;
}

// With no entries and no chord label the result is empty.
std::string closed_bar_hint(std::size_t entries, std::optional<std::string_view> chord_label) {
  std::vector<std::string> parts;
  if (entries == 1) parts.push_back("1 story");
  if (entries > 1) parts.push_back(std::to_string(entries) + " stories");
  if (chord_label) parts.emplace_back(*chord_label);
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += " · ";
    text += part;
  }
  return text;
}

// Lowercases letters and digits and turns each run of other characters between them into one dash:
// "Forms/Text  Field!" becomes "forms-text-field".
std::string story_slug(std::string_view name) {
  std::string slug;
  bool gap = false;
  for (const char32_t c : kiv::unicode::to_code_points(name)) {
    if (!kiv::unicode::is_alphanumeric(c)) {
      // A gap is only noted here and written before the next letter or digit, so no dash starts or
      // ends the slug.
      gap = !slug.empty();
      continue;
    }
    if (gap) slug += '-';
    gap = false;
    slug += kiv::unicode::to_lower(kiv::unicode::to_utf8(std::u32string(1, c)));
  }
  return slug;
}

namespace {

// Folds only A to Z; other bytes must match exactly, so "É" and "é" differ.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view last_part(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

// Each pass covers the whole list before a looser one starts. With "A/button" and "B/Button", the
// name "Button" finds the second, though the first also matches when case is ignored.
std::optional<std::size_t> find_story(const std::vector<std::string>& names,
                                      std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name || last_part(names[i]) == name) return i;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (ascii_equal_ignoring_case(names[i], name) ||
        ascii_equal_ignoring_case(last_part(names[i]), name))
      return i;
  // The slug covers the whole path, and the given name must already be in slug form.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (story_slug(names[i]) == name) return i;
  return std::nullopt;
}

void apply_loaded_widths(PanelWidths& widths, float sidebar, float side) {
  auto apply = [](float& field, float value, float low, float high) {
    // Zero, negative and NaN all fail the comparison and infinity fails the second test; the field
    // then keeps its present width.
    if (!(value > 0) || !std::isfinite(value)) return;
    // The limits are whole numbers, so rounding after the clamp cannot leave the range: 100
    // becomes 150 for the sidebar, 233.6 becomes 234.
    field = std::round(std::clamp(value, low, high));
  };
  apply(widths.sidebar_width, sidebar, 150, 520);
  apply(widths.side_width, side, 180, 560);
}

}  // namespace oskel
