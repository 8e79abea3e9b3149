/*
 * Converts bytes to lowercase hex and back, accepting only whole pairs of digits.
 */
#include "crypto/bytes.h"

#include "base/hex_digit.h"

namespace kiv::crypto {

std::string to_hex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High nibble first: 0xA7 becomes "a7".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

Result<Bytes> from_hex(std::string_view text) {
  if (text.size() % 2) return fail(ErrorKind::invalid_input, "hex text of odd length");
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = kiv::hex_digit_value(text[i]), low = kiv::hex_digit_value(text[i + 1]);
    // A negative value marks a non-digit. The high digit is tested first, so the leftmost bad
    // character is reported: "1g" fails at offset 1.
    if (high < 0 || low < 0)
      return fail(ErrorKind::invalid_input,
                  "not a hex digit at offset " + std::to_string(high < 0 ? i : i + 1));
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

}  // namespace kiv::crypto
