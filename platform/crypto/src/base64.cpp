/*
 * Converts between bytes and Base64 text for both alphabets. Encoding takes three bytes at a time
 * as a 24-bit group and looks up four 6-bit digits; decoding goes through a reverse table and
 * collects bits until a byte is full. The decoder checks the whole text before it produces any
 * output, so its conversion loop can rely on every character having a value.
 */
#include "crypto/base64.h"

#include <array>

namespace kiv::crypto {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string_view symbols(Base64Alphabet alphabet) {
  return alphabet == Base64Alphabet::standard ? kStandard : kUrlSafe;
}

// Character → value, -1 for characters outside the alphabet.
std::array<int, 256> make_table(std::string_view alphabet) {
  // One entry for each unsigned char value, so any input byte is a valid index once cast; a plain
  // char could be negative.
  std::array<int, 256> table;
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}

// The tables are built once, on first use, and the language makes that initialisation thread-safe.
const std::array<int, 256>& table(Base64Alphabet alphabet) {
  static const std::array<int, 256> standard = make_table(kStandard);
  static const std::array<int, 256> url_safe = make_table(kUrlSafe);
  return alphabet == Base64Alphabet::standard ? standard : url_safe;
}

}  // namespace

std::string base64_encode(ByteView bytes, Base64Alphabet alphabet, bool padding) {
  const std::string_view digits = symbols(alphabet);
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    text.push_back(digits[group >> 18]);
    text.push_back(digits[(group >> 12) & 63]);
    text.push_back(digits[(group >> 6) & 63]);
    text.push_back(digits[group & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return text;
  // One or two bytes are left, placed at the top of the group with zeros below. The single byte
  // 0x4D gives digits 19 and 16, so "TQ", then "==" if padding is on.
  const std::uint32_t group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
  text.push_back(digits[group >> 18]);
  text.push_back(digits[(group >> 12) & 63]);
  if (rest == 2) text.push_back(digits[(group >> 6) & 63]);
  if (padding) text.append(rest == 1 ? "==" : "=");
  return text;
}

Result<Bytes> base64_decode(std::string_view text, Base64Alphabet alphabet) {
  // Strips every trailing '=', so one found by the loop below has data after it and is misplaced.
  std::size_t data_length = text.size();
  while (data_length > 0 && text[data_length - 1] == '=') --data_length;

  const std::array<int, 256>& values = table(alphabet);
  for (std::size_t i = 0; i < data_length; ++i) {
    if (values[static_cast<unsigned char>(text[i])] >= 0) continue;
    return fail(ErrorKind::invalid_input,
                text[i] == '=' ? "misplaced base64 padding at offset " + std::to_string(i)
                               : "invalid base64 character at offset " + std::to_string(i));
  }
  const std::size_t pads = text.size() - data_length;
  // Padding must complete a group of four: "TQ==" passes, while "TQ=" and "====" fail.
  if (pads > 2 || (pads > 0 && text.size() % 4 != 0))
    return fail(ErrorKind::invalid_input,
                "misplaced base64 padding at offset " + std::to_string(data_length));
  // One leftover character carries only 6 bits, too few for a byte.
  if (data_length % 4 == 1)
    return fail(ErrorKind::invalid_input, "base64 text of impossible length");

  Bytes bytes;
  bytes.reserve(data_length / 4 * 3 + 2);
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_length; ++i) {
    group = group << 6 | static_cast<std::uint32_t>(values[static_cast<unsigned char>(text[i])]);
    bits += 6;
    // At most 6 bits wait here between characters, so one more character completes at most one
    // byte. For "TQ", 12 bits hold 1232; shifting out 4 gives 77, or 0x4D, and the 4 left over are
    // dropped at the end.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
      // Keeps only the bits not yet written, so the group never outgrows its 32 bits.
      group &= (1u << bits) - 1;
    }
  }
  return bytes;
}

}  // namespace kiv::crypto
