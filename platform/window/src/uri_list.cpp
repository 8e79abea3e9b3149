#include "uri_list.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/hex_digit.h"

namespace kiv::window::detail {

namespace {

std::optional<std::string> path_from_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  // Schemes ignore case, so only the URI's side is lowered; the constant is already lower case.
  if (uri.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), uri.begin(),
                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    return std::nullopt;
  uri.remove_prefix(kScheme.size());
  size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;  // another machine's file
  std::string path;
  for (size_t i = slash; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size()) {
      // "%20" gives 2 * 16 + 0 = 32, a space. A percent sign without two hex digits after it is
      // kept as it stands.
      int high = kiv::hex_digit_value(uri[i + 1]), low = kiv::hex_digit_value(uri[i + 2]);
      if (high >= 0 && low >= 0) {
        char byte = static_cast<char>(high * 16 + low);
        // A zero byte would cut the path short in any C call.
        if (byte == '\0') return std::nullopt;
        path += byte;
        i += 2;
        continue;
      }
    }
    path += uri[i];
  }
  return path;
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view list) {
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    std::string_view line = list.substr(at, end == std::string_view::npos ? list.npos : end - at);
    at = end == std::string_view::npos ? list.size() : end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = path_from_uri(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace kiv::window::detail
