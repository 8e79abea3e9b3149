#pragma once
// Absolute URLs read and written by the WHATWG URL rules, as far as provider
// requests need them: parsing with host and path normalisation, origins, user
// information, and form-encoded query pairs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::speech {

struct WebUrl {
  std::string scheme{};    // lower case, without ":"
  std::string username{};  // percent-encoded
  std::string password{};
  std::optional<std::string> host{};      // serialised; none for URLs without authority
  std::optional<std::uint16_t> port{};    // none when absent or the scheme's default
  std::string path{};                     // serialised ("/a/b", or the opaque path)
  std::optional<std::string> query{};     // without "?"
  std::optional<std::string> fragment{};  // without "#"
  bool special = false;

  std::string serialize() const;
  // "scheme://host[:port]"; none for an opaque origin (never equal to another).
  std::optional<std::string> origin() const;
};

// None when the text is not a valid absolute URL.
std::optional<WebUrl> parse_web_url(std::string_view text);

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, both ways.
QueryPairs parse_form_query(std::string_view query);
std::string serialize_form_query(const QueryPairs& pairs);

}  // namespace kiv::speech
