/*
 * Turns a TrayState into the tray's menu and tooltip. Rows carry a TrayCommand that says what a
 * click asks for, so nothing is carried out here. Texts are looked up through Translator, and note
 * texts are flattened to one line and cut by UTF-16 length. A capture shortcut becomes an
 * accelerator if it can be converted, and a written hint if not. remember_recent_dictation
 * maintains a list of the kind tray_menu shows as the dictations submenu.
 */
#include "kiv-core/tray_menu.h"

#include <algorithm>

#include "kiv-core/format.h"
#include "kiv-core/note_filter.h"
#include "kiv-core/reminders.h"
#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

constexpr std::size_t kShownNotes = 8;
// Limits are in UTF-16 units. This one includes the ellipsis and the mark of a pinned note.
constexpr std::size_t kLabelUnits = 42;
constexpr std::size_t kSnippetUnits = 160;
constexpr std::size_t kRecentDictations = 10;

using K = TrayCommandKind;
using i18n::Arg;

// Code points above U+FFFF take a surrogate pair in UTF-16, so U+1F600 counts as 2 and "é" as 1.
std::size_t units(char32_t c) {
  return c > 0xFFFF ? 2 : 1;
}

// Turns each run of white space, line breaks included, into one space and drops it at both ends: "
// a\n\n b " becomes "a b". The space is added when the next word starts, so none is left at the
// end.
std::u32string joined_words(std::string_view text) {
  std::u32string out;
  bool in_word = false;
  for (char32_t c : detail::to_code_points(text)) {
    if (detail::is_white_space(c)) {
      in_word = false;
      continue;
    }
    if (!in_word && !out.empty()) out += U' ';
    out += c;
    in_word = true;
  }
  return out;
}

// The longest prefix of at most `limit` UTF-16 units that ends between characters.
std::u32string prefix_units(const std::u32string& text, std::size_t limit) {
  // With limit 3, "ab" followed by U+1F600 gives "ab": the third character would bring the total
  // to 4, and a pair is not split.
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < text.size() && used + units(text[end]) <= limit) used += units(text[end++]);
  return text.substr(0, end);
}

std::size_t utf16_size(const std::u32string& text) {
  std::size_t total = 0;
  for (char32_t c : text) total += units(c);
  return total;
}

// Holds a reference, so the TrayState must outlive it. The product name is added to the arguments
// of each lookup, so callers do not pass it themselves.
class Translator {
 public:
  Translator(const TrayState& state) : m_state(state) {}
  std::string operator()(std::string_view key, std::initializer_list<Arg> args = {}) const {
    std::vector<Arg> all(args);
    all.emplace_back("product", m_state.product);
    return i18n::i18n_translate(m_state.language, key, all);
  }

 private:
  const TrayState& m_state;
};

TrayItem separator() {
  return TrayItem{};
}

TrayItem row(std::string label, TrayCommand command) {
  TrayItem item;
  item.label = std::move(label);
  item.command = std::move(command);
  return item;
}

// Splits at "+" and reads the last part as the key and those before it as modifiers:
// "Ctrl+Shift+ArrowUp" becomes "Control+Shift+Up". A press with one part, or with any name that
// has no accelerator form, gives nullopt as a whole, and capture_row then falls back to a hint.
std::optional<std::string> converted_press(std::string_view chord) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t plus; (plus = chord.find('+', start)) != std::string_view::npos;
       start = plus + 1)
    parts.push_back(chord.substr(start, plus - start));
  parts.push_back(chord.substr(start));
  if (parts.size() < 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto name =
        i + 1 < parts.size() ? modifier_accelerator_name(parts[i]) : key_accelerator_name(parts[i]);
    if (!name) return std::nullopt;
    out += (i ? "+" : "") + *name;
  }
  return out;
}

// Sets an accelerator only when the list has exactly one entry and converted_press can convert it.
// Longer lists and lone keys get a hint instead, and an empty list gets neither.
TrayItem capture_row(std::string label, K kind, const keys::ChordList& shortcut,
                     i18n::UiLanguage language) {
  TrayItem item = row(std::move(label), {.kind = kind});
  if (shortcut.empty()) return item;
  if (shortcut.size() == 1) {
    if (auto accelerator = converted_press(shortcut[0])) {
      item.accelerator = std::move(accelerator);
      item.menu_accelerator = false;
      return item;
    }
  }
  item.hint = keys::capture_chord_label(shortcut, language);
  return item;
}

std::vector<NoteRef> open_notes(const TrayState& state) {
  return visible_notes(state.notes, "", false, false);
}

// Describes only the first voice entry, or uses a general word when there is none. A press that is
// not a lone modifier is split at "+" and joined again with spaces. Parts for which modifier_label
// has no label stay as written.
std::string voice_hold_text(const TrayState& state, const Translator& t) {
  if (state.capture.voice.empty()) return t("capture.holdWord");
  const std::string& press = state.capture.voice.front();
  std::string keys_text;
  if (keys::parse_modifier_name(press)) {
    // The dereference relies on modifier_label having a label for each name that
    // parse_modifier_name accepts.
    keys_text = std::string(*keys::modifier_label(press));
  } else {
    std::size_t start = 0;
    while (true) {
      std::size_t plus = press.find('+', start);
      std::string_view token = std::string_view(press).substr(
          start, plus == std::string::npos ? std::string::npos : plus - start);
      if (!keys_text.empty()) keys_text += ' ';
      keys_text += keys::modifier_label(token).value_or(token);
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
  }
  return t("capture.hold", {{"keys", keys_text}});
}

}  // namespace

// Names match exactly, case included: "ctrl" gives nullopt, which makes converted_press reject the
// whole press. Several spellings share one result, but "Alt" and "Option" stay apart.
std::optional<std::string> modifier_accelerator_name(std::string_view modifier) {
  if (modifier == "Alt") return "Alt";
  if (modifier == "Cmd" || modifier == "Meta" || modifier == "Command") return "Command";
  if (modifier == "Mod") return "CommandOrControl";
  if (modifier == "Ctrl" || modifier == "Control") return "Control";
  if (modifier == "Shift") return "Shift";
  if (modifier == "Option") return "Option";
  return std::nullopt;
}

std::optional<std::string> key_accelerator_name(std::string_view key) {
  // Single characters pass only as upper-case ASCII letters or digits, so "a" and "/" give
  // nullopt.
  if (key.size() == 1) {
    char c = key[0];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(key);
    return std::nullopt;
  }
  // Two or three characters with digits after the F keep the number at 99 or below, so stoi cannot
  // throw. "F05" fails on its leading zero, and "F25" passes this test but fails the range check
  // below.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] != '0' &&
      std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int number = std::stoi(std::string(key.substr(1)));
    if (number >= 1 && number <= 24) return std::string(key);
    return std::nullopt;
  }
  for (std::string_view kept :
       {"End", "Tab", "Home", "Space", "Delete", "Escape", "PageUp", "PageDown", "Backspace"})
    if (key == kept) return std::string(key);
  if (key == "Enter") return "Return";
  if (key == "ArrowUp") return "Up";
  if (key == "ArrowDown") return "Down";
  if (key == "ArrowLeft") return "Left";
  if (key == "ArrowRight") return "Right";
  return std::nullopt;
}

// The limit includes the ellipsis, so longer text is cut to limit - 1 units. For "ab cd ef" and
// limit 4, the cut is "ab ", the trailing space goes, and the result is "ab…". Limit 0 is handled
// apart because the unsigned subtraction would wrap round.
std::string short_label(std::string_view text, std::size_t limit) {
  std::u32string words = joined_words(text);
  if (utf16_size(words) <= limit) return detail::to_utf8(words);
  std::u32string cut = prefix_units(words, limit == 0 ? 0 : limit - 1);
  while (!cut.empty() && detail::is_white_space(cut.back())) cut.pop_back();
  return detail::to_utf8(cut) + "\u2026";
}

std::string tray_note_label(const NoteRecord& note) {
  std::string title = note_title(note.body);
  // Added before shortening, so the mark and its space use up 2 of the 42 units.
  if (note.note.pin) title = "\u2726 " + title;
  return short_label(title, kLabelUnits);
}

// The first line joins the section or inbox name, the source if there is one, and the age with
// middle dots. The second is the start of the body, cut without an ellipsis, and is left out when
// the body is empty or only white space.
std::string tray_note_detail(const NoteRecord& note, Instant now, std::int64_t local_offset_seconds,
                             i18n::UiLanguage language) {
  std::string place =
      note.note.section.empty() ? i18n::i18n_translate(language, "inbox.name") : note.note.section;
  std::string source = note_source_label(note.note.source, note.note.page, note.note.url);
  if (!source.empty()) place += " \u00b7 " + source;
  std::string detail =
      place + " \u00b7 " +
      relative_time_text_at(note.note.created, now, local_offset_seconds, language);
  std::u32string words = joined_words(note.body);
  if (!words.empty()) detail += "\n" + detail::to_utf8(prefix_units(words, kSnippetUnits));
  return detail;
}

std::vector<TrayItem> tray_menu(const TrayState& state) {
  Translator t(state);
  std::vector<NoteRef> notes = open_notes(state);
  std::vector<TrayItem> menu;

  // Indexed by the numeric value of capture_status, so the order here must follow those values.
  // The remainder by 4 keeps the index inside the array, which must change along with the number
  // of keys.
  constexpr const char* kStatusKeys[] = {"capture.starting", "capture.live", "capture.denied",
                                         "capture.failed"};
  TrayItem header = row(
      notes.empty() ? t("tray.empty") : t("tray.openCount", {{"n", std::to_string(notes.size())}}),
      {.kind = K::show_main});
  header.hint = t(kStatusKeys[static_cast<std::size_t>(state.capture_status) % 4]);
  menu.push_back(std::move(header));

  if (!notes.empty()) {
    menu.push_back(separator());
    // Only the first eight notes, in the order open_notes gives them, get a row with a submenu.
    // With 11 open notes, the row after them reports the other 3 and opens the main window.
    for (std::size_t i = 0; i < std::min(notes.size(), kShownNotes); ++i) {
      const NoteRecord& note = *notes[i];
      const std::string& id = note.note.id;
      TrayItem item = row(tray_note_label(note), {.kind = K::open_note, .text = id});
      item.detail = tray_note_detail(note, state.now, state.local_offset_seconds, state.language);
      item.children = {row(t("tray.copy"), {.kind = K::copy_note, .text = id}),
                       row(t("tray.openItem"), {.kind = K::open_note, .text = id}), separator(),
                       row(t("tray.markDone"), {.kind = K::mark_done, .text = id}),
                       row(t("tray.archive"), {.kind = K::archive_note, .text = id})};
      menu.push_back(std::move(item));
    }
    if (notes.size() > kShownNotes)
      menu.push_back(row(t("tray.more", {{"n", std::to_string(notes.size() - kShownNotes)}}),
                         {.kind = K::show_main}));
  }

  menu.push_back(separator());
  menu.push_back(row(t("tray.new"), {.kind = K::new_note}));
  const TrayCapture& capture = state.capture;
  menu.push_back(capture_row(t("tray.note"), K::quick_note, capture.note, state.language));
  menu.push_back(capture_row(t("tray.voice"), K::voice_note, capture.voice, state.language));
  menu.push_back(capture_row(t("tray.draw"), K::draw, capture.draw, state.language));
  menu.push_back(capture_row(t("tray.annotate"), K::annotate, capture.annotate, state.language));
  menu.push_back(capture_row(t("tray.dictate"), K::dictate, capture.dictate, state.language));

  if (!state.dictations.empty()) {
    // The labels are shortened, but each command carries the whole dictation, so what is copied
    // does not depend on the label limit.
    TrayItem recent = row(t("tray.dictations"), {.kind = K::none});
    for (const std::string& text : state.dictations)
      recent.children.push_back(
          row(short_label(text, kLabelUnits), {.kind = K::copy_dictation, .text = text}));
    menu.push_back(std::move(recent));
  }

  menu.push_back(separator());
  menu.push_back(row(t("tray.open"), {.kind = K::show_main}));
  menu.push_back(row(t("tray.openVault"), {.kind = K::open_vault}));
  menu.push_back(separator());
  menu.push_back(row(t("tray.settings"), {.kind = K::open_settings}));

  // Values other than 1 and 2 are treated as 0, which disables the row and changes its label. With
  // 1 the row is checked and its command carries false, to turn autostart off; with 2 it is
  // unchecked and carries true.
  int autostart = state.autostart == 1 || state.autostart == 2 ? state.autostart : 0;
  TrayItem login = row(autostart ? t("tray.login") : t("tray.loginNeeds"),
                       {.kind = K::set_autostart, .value = autostart != 1});
  login.enabled = autostart != 0;
  login.check = autostart == 1 ? TrayCheck::checked : TrayCheck::unchecked;
  menu.push_back(std::move(login));

  menu.push_back(separator());
  TrayItem quit = row(t("tray.quit"), {.kind = K::quit});
  quit.accelerator = "Command+Q";
  menu.push_back(std::move(quit));
  return menu;
}

// Counts the notes that are neither archived nor done. The badge is set only when that count is
// above zero, and the hint is built first because both tooltip texts include it.
TrayTooltip tray_tooltip(const TrayState& state) {
  Translator t(state);
  const std::size_t open = static_cast<std::size_t>(std::ranges::count_if(
      state.notes, [](const NoteRef& note) { return !note->note.archived && !note->note.done; }));
  auto label = [&](const keys::ChordList& chords) {
    return keys::capture_chord_label(chords, state.language);
  };
  std::string hint = t("tray.hint", {{"chord", label(state.capture.capture)},
                                     {"note", label(state.capture.note)},
                                     {"draw", label(state.capture.draw)},
                                     {"voice", voice_hold_text(state, t)}});
  TrayTooltip tooltip;
  if (open > 0) {
    tooltip.badge = std::to_string(open);
    tooltip.tooltip = t("tray.tipOpen", {{"n", tooltip.badge}, {"hint", hint}});
  } else {
    tooltip.tooltip = t("tray.tipIdle", {{"hint", hint}});
  }
  return tooltip;
}

void remember_recent_dictation(std::vector<std::string>& dictations, std::string_view text) {
  // A copy, so text may be a view into an element of dictations, which the erase and insert below
  // move about.
  std::string trimmed(detail::trim(text));
  if (trimmed.empty()) return;
  // Erasing before inserting moves a repeated dictation to the front. With ten entries, repeating
  // one leaves the same ten, while a new text pushes out the oldest.
  std::erase(dictations, trimmed);
  dictations.insert(dictations.begin(), trimmed);
  if (dictations.size() > kRecentDictations) dictations.resize(kRecentDictations);
}

}  // namespace kiv::core
