#include "unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/utf8.h"

namespace kiv::speech::unicode {

std::vector<Char> decode(std::string_view text) {
  std::vector<Char> chars;
  chars.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = decode_utf8_step(text.substr(at));
    chars.push_back(Char{step.code_point, at, step.length});
    at += step.length;
  }
  return chars;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_alphanumeric(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_uppercase(char32_t c) {
  return u_isUUppercase(static_cast<UChar32>(c));
}

bool is_js_space(char32_t c) {
  if (c == 0xFEFF) return true;
  if (c == 0x85) return false;
  return is_white_space(c);
}

std::string_view trim(std::string_view text, bool (*is_space)(char32_t), Ends ends) {
  std::size_t begin = 0;
  if (ends != Ends::end) {
    while (begin < text.size()) {
      const Utf8Step step = decode_utf8_step(text.substr(begin));
      if (!is_space(step.code_point)) break;
      begin += step.length;
    }
  }
  std::size_t end = text.size();
  if (ends != Ends::start) {
    end = begin;
    for (std::size_t at = begin; at < text.size();) {
      const Utf8Step step = decode_utf8_step(text.substr(at));
      at += step.length;
      if (!is_space(step.code_point)) end = at;
    }
  }
  return text.substr(begin, end - begin);
}

namespace {

enum class Mapping { lower, upper };

std::string map_case(std::string_view text, Mapping mapping) {
  std::u16string source;
  source.reserve(text.size());
  for (const Char& c : decode(text)) {
    UChar units[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(c.code));
    source.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
  }
  std::u16string mapped(source.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  auto run = [&](int32_t capacity) {
    status = U_ZERO_ERROR;
    auto* dest = reinterpret_cast<UChar*>(mapped.data());
    const auto* src = reinterpret_cast<const UChar*>(source.data());
    int32_t n = static_cast<int32_t>(source.size());
    return mapping == Mapping::lower ? u_strToLower(dest, capacity, src, n, "", &status)
                                     : u_strToUpper(dest, capacity, src, n, "", &status);
  };
  int32_t length = run(static_cast<int32_t>(mapped.size()));
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    mapped.resize(static_cast<std::size_t>(length));
    length = run(length);
  }
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  out.reserve(static_cast<std::size_t>(length));
  int32_t at = 0;
  const auto* units = reinterpret_cast<const UChar*>(mapped.data());
  while (at < length) {
    UChar32 c = 0;
    U16_NEXT(units, at, length, c);
    append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

std::string to_lower(std::string_view text) {
  return map_case(text, Mapping::lower);
}

std::string lower_char(char32_t c) {
  std::string one;
  append_utf8(one, c);
  return map_case(one, Mapping::lower);
}

std::string upper_char(char32_t c) {
  std::string one;
  append_utf8(one, c);
  return map_case(one, Mapping::upper);
}

}  // namespace kiv::speech::unicode
