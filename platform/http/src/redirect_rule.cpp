#include "redirect_rule.h"

#include <cctype>
#include <string>

namespace kiv::http::detail {
namespace {

// The lower-cased scheme a URL or reference starts with, or empty for a
// relative reference ("/path", "//host/path", "file.bin").
std::string scheme_of(std::string_view url) {
  std::string scheme;
  for (char c : url) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ':') return scheme;
    bool allowed = std::isalpha(u) ||
                   (!scheme.empty() && (std::isdigit(u) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
    scheme += static_cast<char>(std::tolower(u));
  }
  return {};
}

}  // namespace

bool is_https(std::string_view url) {
  return scheme_of(url) == "https";
}

bool leaves_https(std::string_view from_url, std::string_view location) {
  if (!is_https(from_url)) return false;
  std::string target = scheme_of(location);
  return !target.empty() && target != "https";
}

}  // namespace kiv::http::detail
