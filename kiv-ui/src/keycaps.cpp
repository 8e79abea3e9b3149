/*
 * Draws a chord label such as "hold Ctrl Super" as a row of key caps and connecting words.
 * `keycap_hint` cuts the label at spaces and asks `is_key_token` about each piece: keys become
 * bordered caps, other pieces plain text. All measures scale with the `size` passed in.
 */
#include "kiv-ui/keycaps.h"

#include <array>
#include <charconv>

#include "base/utf8.h"
#include "kiv-ui/element_style.h"
#include "oskel/constructors.h"

namespace kiv::ui {

namespace {

using oskel::Color;
using oskel::Element;

constexpr std::string_view kSuperSymbol = "\u229e";

// A word made only of commas comes back empty, so callers first check that it is longer than one
// byte.
std::string_view without_trailing_commas(std::string_view word) {
  while (word.ends_with(',')) word.remove_suffix(1);
  return word;
}

bool is_function_key(std::string_view word) {
  if (word.size() < 2 || word[0] != 'F') return false;
  std::string_view number = word.substr(1);
  // The usual unsigned parse takes a leading "+".
  if (number.starts_with('+')) number.remove_prefix(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole rest must be a number from 1 to 24: "F12" passes, while "F0", "F25" and "F1a" fail.
  return error == std::errc{} && end == number.data() + number.size() && value >= 1 && value <= 24;
}

}  // namespace

bool is_key_token(std::string_view word) {
  // A lone "," is itself a key.
  if (word.size() > 1) word = without_trailing_commas(word);
  // "Super" is how every chord label names the Command modifier; without it
  // "hold Ctrl Super" would draw the second key as a connecting word.
  constexpr std::array<std::string_view, 11> kNamed = {
      "Alt", "Esc", "Tab", "Del", "End", "Ctrl", "Home", "PgUp", "PgDn", "Space", "Super"};
  for (std::string_view name : kNamed)
    if (word == name) return true;
  if (is_function_key(word)) return true;
  const kiv::Utf8Step step = kiv::decode_utf8_step(word);
  // Beyond the names, a key is exactly one code point: "K" passes and "Kx" does not.
  if (!step.valid || step.length != word.size()) return false;
  const char32_t c = step.code_point;
  // Printable ASCII without the space, the squared plus, and the Unicode blocks for technical
  // symbols and arrows.
  return (c >= U'!' && c <= U'~') || c == 0x229E || (c >= 0x2300 && c <= 0x23FF) ||
         (c >= 0x2190 && c <= 0x21FF);
}

// The squared plus is drawn as four squares with a gap of 1 instead of as text. At label size 11
// the side is 8.8 and each square 3.9, so the second column starts at 4.9 and ends at 8.8.
Element shortcut_keycap_glyph(float label_size, std::string_view label, Color color) {
  if (label != kSuperSymbol) return text_line(label, label_size, 500, 0, color);
  const float width = 0.8f * label_size;
  const float square = (width - 1.0f) / 2.0f;
  oskel::VectorShape shape;
  shape.frame[2] = width;
  shape.frame[3] = width;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 2; ++column) {
      const float x = static_cast<float>(column) * (square + 1.0f);
      const float y = static_cast<float>(row) * (square + 1.0f);
      shape.items.emplace_back(oskel::FilledPath{
          {{x, y}, {x + square, y}, {x + square, y + square}, {x, y + square}}, color});
    }
  }
  return oskel::image_element(std::move(shape)).size(width, width);
}

Element keycap_hint(std::string_view text, const Palette& palette, Color text_color, float size) {
  Element row = Element().row().gap(3).align_items(oskel::AlignKeyword::center);
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    std::string_view piece = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // Leading, doubled or trailing spaces give empty pieces, which draw nothing.
    if (piece.empty()) continue;
    if (piece.size() > 1 && piece.ends_with(',')) piece = without_trailing_commas(piece);
    if (!is_key_token(piece)) {
      row =
          std::move(row).child(text_line(piece, 0.6f * size, 400, 1.25f * 0.6f * size, text_color));
      continue;
    }
    const Color edge = palette.dark ? Color{1, 1, 1, 0.1f} : Color{0, 0, 0, 0.12f};
    // The minimum width equals the height, so a narrow label still gets a square cap while a
    // longer one widens it.
    Element cap = Element()
                      .kind_name("group")
                      .height(size)
                      .min_width(size)
                      .padding_x(0.25f * size)
                      .radius(0.25f * size)
                      .background(palette.fill)
                      .border(edge, 1)
                      .centred()
                      .child(shortcut_keycap_glyph(0.55f * size, piece, text_color));
    row = std::move(row).child(std::move(cap));
  }
  return row;
}

}  // namespace kiv::ui
