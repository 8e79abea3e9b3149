#pragma once
// URLs read the way the client itself reads them (libcurl's parser), for
// callers that must judge an address before anything is requested.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::http {

struct UrlParts {
  std::string scheme{};  // lower case
  std::string user{};
  std::string password{};
  std::string host{};
  std::uint16_t port = 0;  // the written port, else the scheme's default
  std::string path{};
  std::optional<std::string> query{};
  std::optional<std::string> fragment{};
};

// None when the text is no absolute http(s) URL.
std::optional<UrlParts> parse_url(std::string_view url);

// `reference` resolved against `base` (RFC 3986): an absolute reference
// replaces the base, a path keeps its scheme, host and port. None when
// either does not parse.
std::optional<std::string> resolve_url(std::string_view base, std::string_view reference);

}  // namespace kiv::http
