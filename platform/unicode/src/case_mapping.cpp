/*
 * Maps case by decoding UTF-8 into UTF-16, running ICU's string mapping over the whole text and
 * encoding the result again. Both public functions share map_case and differ only in the Mapping
 * they pass. Mapping whole strings lets one character become several and lets context decide a
 * final sigma.
 */
#include "kiv_unicode/case_mapping.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/utf8.h"

namespace kiv::unicode {
namespace {

enum class Mapping { lower, upper };

// Through UTF-16 so that ill-formed input is replaced the way base/utf8.h
// decodes it, rather than copied through as ICU's UTF-8 case mapping does.
std::string map_case(std::string_view utf8, Mapping mapping) {
  std::u16string source;
  source.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = decode_utf8_step(utf8.substr(at));
    at += step.length;
    UChar units[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(step.code_point));
    source.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
  }
  std::u16string mapped(source.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  auto run = [&](int32_t capacity) {
    // ICU functions return at once when status already holds a failure, so the second run needs a
    // fresh one.
    status = U_ZERO_ERROR;
    auto* dest = reinterpret_cast<UChar*>(mapped.data());
    const auto* src = reinterpret_cast<const UChar*>(source.data());
    const auto n = static_cast<int32_t>(source.size());
    return mapping == Mapping::lower ? u_strToLower(dest, capacity, src, n, "", &status)
                                     : u_strToUpper(dest, capacity, src, n, "", &status);
  };
  int32_t length = run(static_cast<int32_t>(mapped.size()));
  // On overflow ICU still returns the length it needs, so one retry at exactly that size is
  // enough.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    mapped.resize(static_cast<std::size_t>(length));
    length = run(length);
  }
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  out.reserve(static_cast<std::size_t>(length));
  const auto* units = reinterpret_cast<const UChar*>(mapped.data());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    // Joins a surrogate pair into one code point and moves at past both units.
    U16_NEXT(units, at, length, c);
    append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

std::string to_upper(std::string_view utf8) {
  return map_case(utf8, Mapping::upper);
}
std::string to_lower(std::string_view utf8) {
  return map_case(utf8, Mapping::lower);
}

}  // namespace kiv::unicode
