#pragma once
// Key input of the draw and annotate window: typing into a text box, tool
// letters, size, zoom and stacking keys, the Control chords, deletion,
// nudging and Escape.

#include <cstdint>
#include <string>
#include <variant>

#include "kiv-draw/doc.h"

namespace kiv::draw {

enum class DrawNamedKey : std::uint8_t {
  enter,
  backspace,
  delete_key,
  arrow_left,
  arrow_right,
  arrow_up,
  arrow_down,
  escape,
  other,
};

// What the framework delivers: typed text (the space bar is a typed " "), a
// named key, or a character key (a key pressed with Control, letters lowered).
struct TypedText {
  std::string text;
};
struct CharacterKey {
  char32_t character = 0;
};

struct DrawKeyEvent {
  std::variant<TypedText, DrawNamedKey, CharacterKey> key;
  bool shift = false;
  bool control = false;  // the primary modifier
  bool alt = false;
  bool command = false;
};

// Every outcome but not_handled raises the revision.
DrawKeyOutcome draw_key_input(DrawDoc& doc, const DrawKeyEvent& event);
// One typed character while no text is being edited.
DrawKeyOutcome typed_key(DrawDoc& doc, const std::string& text);
// A Control chord.
DrawKeyOutcome chord_key(DrawDoc& doc, char32_t character, bool shift);

}  // namespace kiv::draw
