#pragma once
// What both clipboard protocols hold and convert: bytes that may be a secret,
// and the Latin-1 that the STRING target carries.

#include <string>
#include <string_view>

#include "base/secret_string.h"

namespace kiv::window::detail {

// Overwritten before their memory goes back.
struct WipedBytes {
  std::string bytes;
  // Takes the bytes over and wipes what the move leaves in `data` (a short
  // text is copied out of the string's own buffer, not handed over).
  explicit WipedBytes(std::string&& data) : bytes(std::move(data)) { wipe_string(data); }
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { wipe_string(bytes); }
};

// What Latin-1 cannot hold becomes '?'.
std::string latin1_from_utf8(std::string_view text);
std::string utf8_from_latin1(std::string_view bytes);

}  // namespace kiv::window::detail
