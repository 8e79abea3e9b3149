#pragma once
// The worker protocol: one JSON object per line each way. Requests come from
// kiv on standard input (a "run" line is followed by its raw samples), replies
// go back on the reply stream as compact JSON with a fixed key order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace kiv::transcribe {

struct LoadRequest {
  std::uint64_t id = 0;
  std::string lib;
  std::string path;
  bool cpu = false;
};

struct RunRequest {
  std::uint64_t id = 0;
  std::optional<std::string> language;
  std::uint64_t samples = 0;
  std::vector<std::string> vocabulary;
};

struct AbortRequest {
  std::uint64_t id = 0;
};

struct WarmRequest {};

using Request = std::variant<LoadRequest, RunRequest, AbortRequest, WarmRequest>;

struct LoadedReply {
  std::uint64_t id = 0;
  std::string backend;
  std::vector<std::string> languages;
};

struct StartedReply {
  std::uint64_t id = 0;
};

struct TextReply {
  std::uint64_t id = 0;
  std::string text;
};

struct ErrorReply {
  std::uint64_t id = 0;
  std::string name;  // "Aborted" or "Error"
  std::string error;
};

using Reply = std::variant<LoadedReply, StartedReply, TextReply, ErrorReply>;

inline constexpr std::string_view kAbortedName = "Aborted";
inline constexpr std::string_view kErrorName = "Error";
inline constexpr std::string_view kAbortedMessage = "Transcription was aborted";

// Reads one request line (its line feed and surrounding white space allowed).
// The error message describes the fault for the "bad request" diagnostic.
Result<Request> parse_request_line(std::string_view line);

// The reply as one compact JSON line, ended by a line feed.
std::string format_reply(const Reply& reply);

// JSON string literal (with quotes) using the protocol's escaping rules.
void append_json_string(std::string& out, std::string_view text);

}  // namespace kiv::transcribe
