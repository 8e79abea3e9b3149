/*
 * Answers character property questions from ICU's Unicode data.
 */
#include "kiv_unicode/properties.h"

#include <unicode/uchar.h>

namespace kiv::unicode {

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_alphanumeric(char32_t c) {
  if (is_alphabetic(c)) return true;
  // Numbers outside Alphabetic are settled by general category: "7" is Nd and "½" is No.
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace kiv::unicode
