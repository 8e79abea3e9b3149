#include "oskel-app/key_chords.h"

namespace oskel {

std::string_view converted_key_text(std::string_view text, const kiv::window::Modifiers& held,
                                    char& scratch) {
  if (text.empty() || !held.control) return text;
  scratch = text.front();
  if (scratch >= 'A' && scratch <= 'Z') scratch = static_cast<char>(scratch - 'A' + 'a');
  return std::string_view(&scratch, 1);
}

bool is_paste_chord(const kiv::window::KeyEvent& key, const kiv::window::Modifiers& held) {
  if (!key.pressed || !held.control || held.alt || held.super) return false;
  const std::string_view text =
      key.text ? std::string_view(*key.text) : std::string_view(key.logical_key.text);
  char scratch = 0;
  return converted_key_text(text, held, scratch) == "v";
}

}  // namespace oskel
