/*
 * Recognises note files by the shape of their name and extracts the id; the date part is checked
 * for digits only.
 */
#include "kiv-core/note.h"

namespace kiv::core {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_id_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<std::string> note_id_from_file_name(std::string_view name) {
  // For example, "2024-05-06-a1b2c3.md" has 20 characters and gives "a1b2c3".
  if (name.size() != 20 || !name.ends_with(".md")) return std::nullopt;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!is_digit(name[i])) return std::nullopt;
  if (name[4] != '-' || name[7] != '-' || name[10] != '-') return std::nullopt;
  std::string_view id = name.substr(11, 6);
  for (char c : id)
    if (!is_id_char(c)) return std::nullopt;
  return std::string(id);
}

}  // namespace kiv::core
