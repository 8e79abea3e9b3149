#include "kiv-os/deep_link.h"

#include <algorithm>

#include "base/hex_digit.h"
#include "base/utf8.h"

namespace kiv::os {

namespace {

// "+" is a space; "%" with two hex digits is that byte; a "%" without them
// stays as it is.
std::string decode_query_value(std::string_view value) {
  std::string bytes;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      bytes.push_back(' ');
      continue;
    }
    if (c == '%' && i + 2 < value.size()) {
      const int high = kiv::hex_digit_value(value[i + 1]), low = kiv::hex_digit_value(value[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(c);
  }
  return decode_utf8_lossy(bytes);
}

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string new_note_text(std::string_view query) {
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    if (parameter.size() >= 5 && parameter.starts_with("text="))
      return decode_query_value(parameter.substr(5));
    if (amp == std::string_view::npos) return {};
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

std::optional<DeepLink> parse_deep_link(std::string_view link) {
  constexpr std::string_view kScheme = "kiv://";
  if (!link.starts_with(kScheme)) return std::nullopt;
  const std::string_view rest = link.substr(kScheme.size());
  const std::size_t question = rest.find('?');
  const std::string_view path = rest.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view{} : rest.substr(question + 1);

  std::string_view trimmed = path;
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string_view host = path, tail;
  if (const std::size_t slash = trimmed.find('/'); slash != std::string_view::npos) {
    host = trimmed.substr(0, slash);
    tail = trimmed.substr(slash + 1);
  }

  if (host == "open") {
    if (tail.size() != 6 || !std::ranges::all_of(tail, is_ascii_alnum)) return std::nullopt;
    std::string id(tail);
    std::ranges::transform(id, id.begin(), [](char c) {
      return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return Open{std::move(id)};
  }
  if ((host == "new" || host == "new/") && tail.empty()) return NewNote{new_note_text(query)};
  return std::nullopt;
}

}  // namespace kiv::os
