#include "unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace kiv::keys::detail {
namespace {

std::u16string to_utf16(std::string_view text) {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                       nullptr, &status);
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()),
                       0xFFFD, nullptr, &status);
  return out;
}

std::string to_utf8(std::u16string_view text) {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  std::string out(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  return out;
}

template <class Convert>
std::string convert_case(std::string_view text, Convert convert) {
  std::u16string source = to_utf16(text);
  std::u16string out(source.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = convert(out.data(), static_cast<int32_t>(out.size()), source.data(),
                           static_cast<int32_t>(source.size()), "", &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(length));
  return to_utf8(out);
}

}  // namespace

std::optional<char32_t> single_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(text.data(), offset, static_cast<int32_t>(text.size()), c);
  if (static_cast<std::size_t>(offset) != text.size()) return std::nullopt;
  if (c < 0) return U'\uFFFD';
  return static_cast<char32_t>(c);
}

std::string to_upper_full(std::string_view text) {
  return convert_case(text, u_strToUpper);
}
std::string to_lower_full(std::string_view text) {
  return convert_case(text, u_strToLower);
}

bool is_alphabetic(char32_t c) {
  return u_isUAlphabetic(static_cast<UChar32>(c));
}

std::string_view trim_white_space(std::string_view text) {
  auto next_is_space = [&](std::size_t at, int32_t& width) {
    int32_t offset = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(text.data(), offset, static_cast<int32_t>(text.size()), c);
    width = offset - static_cast<int32_t>(at);
    return c >= 0 && u_isUWhiteSpace(c);
  };
  std::size_t begin = 0;
  int32_t width = 0;
  while (begin < text.size() && next_is_space(begin, width))
    begin += static_cast<std::size_t>(width);
  std::size_t end = text.size();
  while (end > begin) {
    int32_t start = static_cast<int32_t>(end);
    UChar32 c = 0;
    U8_PREV(text.data(), 0, start, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = static_cast<std::size_t>(start);
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t plus; (plus = text.find('+', start)) != std::string_view::npos; start = plus + 1)
    parts.push_back(text.substr(start, plus - start));
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace kiv::keys::detail
