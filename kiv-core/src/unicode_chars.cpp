#include "unicode_chars.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kiv::core::detail {

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_alphanumeric(char32_t c) {
  auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  int8_t type = u_charType(code);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::u32string to_code_points(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  int32_t i = 0, length = static_cast<int32_t>(utf8.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(utf8.data()), i, length, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    uint8_t buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
    if (!error) out.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
  }
  return out;
}

std::u32string_view trim_white_space_start(std::u32string_view text) {
  size_t start = 0;
  while (start < text.size() && is_white_space(text[start])) ++start;
  return text.substr(start);
}

std::u32string_view trim_white_space(std::u32string_view text) {
  text = trim_white_space_start(text);
  size_t end = text.size();
  while (end > 0 && is_white_space(text[end - 1])) --end;
  return text.substr(0, end);
}

}  // namespace kiv::core::detail

#include <unicode/ucasemap.h>

namespace kiv::core::detail {

std::string to_lower(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out(utf8.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    int32_t length = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()),
                                          utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    break;
  }
  ucasemap_close(map);
  return out;
}

std::string_view trim(std::string_view utf8) {
  auto decode_at = [&](int32_t& i) {
    UChar32 c;
    U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(utf8.data()), i, static_cast<int32_t>(utf8.size()), c);
    return c;
  };
  int32_t start = 0, length = static_cast<int32_t>(utf8.size());
  while (start < length) {
    int32_t next = start;
    if (!is_white_space(static_cast<char32_t>(decode_at(next)))) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV_OR_FFFD(reinterpret_cast<const uint8_t*>(utf8.data()), start, previous, c);
    if (!is_white_space(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return utf8.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace kiv::core::detail
