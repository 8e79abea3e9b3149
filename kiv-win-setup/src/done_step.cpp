#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "base/utf8.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/tray_glyphs.h"
#include "kiv-win-setup/named_images.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/scheme_preview.h"
#include "kiv-win-setup/setup_text.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel-text/graphemes.h"

namespace kiv::setup {

namespace {

using core::PermissionKind;
using oskel::AlignKeyword;
using oskel::Element;

Element card(const ui::Palette& p) {
  return Element()
      .column()
      .background(p.surface)
      .radius(16.8f)
      .border(p.border, 1)
      .padding_x(12)
      .padding_y(4);
}

bool starts_with_space(std::string_view text) {
  return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n');
}

bool has_cjk(std::string_view text) {
  for (const WordPiece& piece : word_pieces(text))
    for (std::size_t i = 0; i < piece.text.size();) {
      const Utf8Step step = decode_utf8_step(std::string_view(piece.text).substr(i));
      if (is_cjk(step.code_point)) return true;
      i += step.length;
    }
  return false;
}

// The word elements of one part of the lead. A piece that is one grapheme
// cluster (every CJK character is a piece of its own, so that the line may
// wrap between any two) shows its cluster of the part shaped whole: it sits
// and measures as the unsplit text would have it.
std::vector<Element> lead_words(std::string_view part, std::vector<WordPiece> pieces,
                                const ui::Palette& p, float weight) {
  const std::vector<std::uint32_t> bounds = oskel::grapheme_boundaries(part);
  const oskel::SharedTextSource source{std::make_shared<const std::string>(part),
                                       std::hash<std::string_view>{}(part)};
  std::vector<Element> words;
  std::size_t at = 0;
  for (WordPiece& piece : pieces) {
    // Pieces come in order, with only white space left out between them.
    at = std::min(part.find(piece.text, at), part.size());
    const std::size_t end = at + piece.text.size();
    const auto start = std::lower_bound(bounds.begin(), bounds.end(), at);
    const bool one_cluster =
        start != bounds.end() && *start == at && start + 1 != bounds.end() && start[1] == end;
    Element word = word_element(std::move(piece), p, weight);
    if (one_cluster) word = std::move(word).shared_source(source, static_cast<std::uint32_t>(at));
    words.push_back(std::move(word));
    at = end;
  }
  return words;
}

// The lead with the tray glyph in place of "{icon}", keeping the glyph on
// one line with the words it touches.
Element lead_with_glyph(const OnboardState& state, const ui::Palette& p) {
  const std::string lead = onboard_text(state, "onboard.doneLead");
  const std::size_t at = lead.find("{icon}");
  const std::string_view whole = lead;
  const std::string_view before_text = whole.substr(0, at);
  const std::string_view after_text =
      at == std::string::npos ? std::string_view{} : whole.substr(at + 6);
  std::vector<WordPiece> before = word_pieces(before_text);
  std::vector<WordPiece> after = word_pieces(after_text);
  const float weight = onboard_weight(state);

  std::optional<WordPiece> glued_before;
  if (!before.empty() && !before.back().space_after && !has_cjk(before.back().text)) {
    glued_before = std::move(before.back());
    before.pop_back();
  }
  std::optional<WordPiece> glued_after;
  if (!after.empty() && !starts_with_space(after_text) && !has_cjk(after.front().text)) {
    glued_after = std::move(after.front());
    after.erase(after.begin());
  }
  const std::string svg = settings_window::tray_glyph_svg(
      settings_window::tray_style_of(state.settings.tray_icon), palette_hex(p.text));
  Element glyph =
      ui::margins(named_svg_picture("tray-glyph", svg, 16, 16), std::nullopt,
                  starts_with_space(after_text) ? 4.6f : 1.0f, std::nullopt, std::nullopt)
          .key("tray-glyph");
  Element group = Element().key("glyph-group").row().align_items(AlignKeyword::center);
  if (glued_before)
    group = std::move(group).child(word_element(std::move(*glued_before), p, weight));
  group = std::move(group).child(std::move(glyph));
  if (glued_after) group = std::move(group).child(word_element(std::move(*glued_after), p, weight));

  Element line =
      Element().key("done-lead").row().wrap().align_items(AlignKeyword::center).margin_top(8);
  for (Element& word : lead_words(before_text, std::move(before), p, weight))
    line = std::move(line).child(std::move(word));
  line = std::move(line).child(std::move(group));
  for (Element& word : lead_words(after_text, std::move(after), p, weight))
    line = std::move(line).child(std::move(word));
  return line;
}

}  // namespace

Element done_step_view(const OnboardState& state, const ui::Palette& p) {
  const float weight = onboard_weight(state);
  const i18n::UiLanguage language = interface_language(state);
  // Missing rows, leaving out what a skipped step will ask for later.
  std::vector<core::PermissionRow> missing;
  bool screen_later = false;
  for (const core::PermissionRow& row : state.permissions) {
    if (row.granted) continue;
    if (row.kind == PermissionKind::screen && state.capture_skipped) {
      screen_later = true;
      continue;
    }
    if (state.dictation_skipped &&
        (row.kind == PermissionKind::input || row.kind == PermissionKind::microphone))
      continue;
    missing.push_back(row);
  }
  const bool title_done = std::all_of(missing.begin(), missing.end(), [](const auto& row) {
    return row.kind == PermissionKind::screen;
  });

  Element keys_card =
      card(p)
          .key("keys")
          .margin_top(20)
          .child(key_row(onboard_text(state, "onboard.captureSelection"),
                         onboarding_keycaps(chord_list_label(state.settings.capture, language), p),
                         state, p))
          .child(key_row(onboard_text(state, "onboard.dictate"), hold_key_hint(state, p), state, p))
          .child(key_row(
              onboard_text(state, "onboard.annotate"),
              onboarding_keycaps(chord_list_label(state.settings.annotate_out, language), p), state,
              p))
          .child(key_row(
              onboard_text(state, "onboard.settingsRow"),
              ui::text_line(onboard_text(state, "onboard.settingsPath"), 12, weight, 18, p.muted),
              state, p));
  Element page = Element()
                     .column()
                     .child(onboarding_step_title(
                         onboard_text(state, title_done ? "onboard.done" : "onboard.almost"), p))
                     .child(lead_with_glyph(state, p))
                     .child(std::move(keys_card));
  if (!missing.empty()) {
    Element rows = card(p).key("missing").margin_top(8);
    for (const core::PermissionRow& row : missing)
      rows = std::move(rows).child(
          microphone_row(state, row.kind, std::nullopt, std::nullopt, true, p));
    page = std::move(page).child(
        Element()
            .column()
            .margin_top(16)
            .child(onboarding_note(onboard_text(state, "onboard.notSetUp"), p, weight))
            .child(std::move(rows)));
  }
  std::vector<std::string> notes;
  if (state.dictation_skipped) {
    const core::PermissionRow* input = nullptr;
    const core::PermissionRow* microphone = nullptr;
    for (const core::PermissionRow& row : state.permissions) {
      if (row.kind == PermissionKind::input && !input) input = &row;
      if (row.kind == PermissionKind::microphone && !microphone) microphone = &row;
    }
    const bool incomplete = (input && !input->granted) || !microphone || !microphone->granted;
    if (incomplete) notes.push_back(onboard_text(state, "onboard.dictateOff"));
  }
  if (screen_later) notes.push_back(onboard_text(state, "onboard.screenLater"));
  if (!notes.empty()) {
    Element section = Element().key("notes").column().margin_top(16).gap(4);
    for (const std::string& note : notes)
      section = std::move(section).child(onboarding_note(note, p, weight));
    page = std::move(page).child(std::move(section));
  }
  return page;
}

}  // namespace kiv::setup
