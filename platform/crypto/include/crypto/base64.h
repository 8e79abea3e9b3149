#pragma once
// Base64 (RFC 4648): the standard alphabet ('+', '/') and the URL-safe one
// ('-', '_').

#include <string>
#include <string_view>

#include "base/result.h"
#include "crypto/bytes.h"

namespace kiv::crypto {

enum class Base64Alphabet { standard, url_safe };

// One line, no breaks; with padding, '=' fills the last group to four characters.
std::string base64_encode(ByteView bytes, Base64Alphabet alphabet = Base64Alphabet::standard,
                          bool padding = true);
inline std::string base64_encode(std::string_view bytes,
                                 Base64Alphabet alphabet = Base64Alphabet::standard,
                                 bool padding = true) {
  return base64_encode(byte_view(bytes), alphabet, padding);
}

// Padding is optional, but when present it must be right. Any character
// outside the alphabet (white space and the other alphabet's two included),
// '=' anywhere but at the end, or a length no encoder produces is an error
// that names the offset. Unused bits of the last character are ignored.
Result<Bytes> base64_decode(std::string_view text,
                            Base64Alphabet alphabet = Base64Alphabet::standard);

}  // namespace kiv::crypto
