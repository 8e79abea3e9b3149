#pragma once
// One reply line of the transcription worker, decoded.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace kiv::speech {

struct ReplyLoaded {
  std::uint64_t id = 0;
  std::string backend;
  std::vector<std::string> languages;
  bool operator==(const ReplyLoaded&) const = default;
};
struct ReplyStarted {
  std::uint64_t id = 0;
  bool operator==(const ReplyStarted&) const = default;
};
struct ReplyText {
  std::uint64_t id = 0;
  std::string text;
  bool operator==(const ReplyText&) const = default;
};
struct ReplyError {
  std::uint64_t id = 0;
  std::string name;
  std::string error;
  bool operator==(const ReplyError&) const = default;
};

using Reply = std::variant<ReplyLoaded, ReplyStarted, ReplyText, ReplyError>;

std::uint64_t reply_id(const Reply& reply);

// Exactly one JSON object whose "type" names a variant and whose members
// give every field of it with the right type; anything else is an error.
Result<Reply> decode_reply(std::string_view line);

}  // namespace kiv::speech
