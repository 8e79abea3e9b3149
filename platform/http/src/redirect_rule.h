#pragma once
// Which redirects a request that follows them may take.

#include <string_view>

namespace kiv::http::detail {

bool is_https(std::string_view url);

// True when `location`, reached from `from_url`, would leave https: a
// relative location keeps the scheme, an absolute one must say https again.
bool leaves_https(std::string_view from_url, std::string_view location);

}  // namespace kiv::http::detail
