#pragma once
// Byte views and hexadecimal text shared by the hashes and encoders.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::crypto {

using ByteView = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

// The bytes of a text (or of any std::string used as a byte buffer).
inline ByteView byte_view(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Two lower-case hexadecimal digits per byte, in byte order.
std::string to_hex(ByteView bytes);
// Accepts either case; an odd length or a non-hex character is an error.
Result<Bytes> from_hex(std::string_view text);

}  // namespace kiv::crypto
