#include "unicode_text.h"

#include "base/utf8.h"

namespace kiv::keys::detail {

std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const Utf8Step step = decode_utf8_step(text);
  if (step.length != text.size()) return std::nullopt;
  return step.code_point;
}

std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t plus; (plus = text.find('+', start)) != std::string_view::npos; start = plus + 1)
    parts.push_back(text.substr(start, plus - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::string_view> split_chord_keys(std::string_view text) {
  if (text == "+") return {text};
  if (!text.ends_with("++")) return split_plus(text);
  std::vector<std::string_view> parts = split_plus(text.substr(0, text.size() - 2));
  parts.push_back(text.substr(text.size() - 1));
  return parts;
}

}  // namespace kiv::keys::detail
