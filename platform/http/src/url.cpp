/*
 * Splits and resolves http and https URLs with libcurl's URL parser. Both public functions go
 * through read_url, which turns down a text that does not parse or whose scheme is something else,
 * and then take the pieces out with part. That helper copies libcurl's string before freeing it,
 * so no caller holds libcurl memory.
 */
#include "http/url.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

namespace kiv::http {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

// With a base, the text is set on a copy of it, so libcurl resolves it as a reference; without
// one, a text lacking a scheme fails.
UrlHandle read_url(std::string_view text, CURLU* base = nullptr) {
  UrlHandle url(base ? curl_url_dup(base) : curl_url());
  if (!url) return nullptr;
  std::string copy(text);  // the parser wants a terminated string
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return nullptr;
  auto scheme = part(url.get(), CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https")) return nullptr;
  return url;
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
  UrlHandle url = read_url(text);
  if (!url) return std::nullopt;
  UrlParts parts;
  // Dereferenced unchecked because read_url has already read a scheme from this handle.
  parts.scheme = *part(url.get(), CURLUPART_SCHEME);
  parts.user = part(url.get(), CURLUPART_USER).value_or("");
  parts.password = part(url.get(), CURLUPART_PASSWORD).value_or("");
  parts.host = part(url.get(), CURLUPART_HOST).value_or("");
  // The flag makes libcurl supply 443 or 80 when the URL names no port.
  auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  unsigned value = 0;
  if (!port ||
      std::from_chars(port->data(), port->data() + port->size(), value).ec != std::errc{} ||
      value > 65535)
    return std::nullopt;
  parts.port = static_cast<std::uint16_t>(value);
  parts.path = part(url.get(), CURLUPART_PATH).value_or("/");
  parts.query = part(url.get(), CURLUPART_QUERY);
  parts.fragment = part(url.get(), CURLUPART_FRAGMENT);
  return parts;
}

std::optional<std::string> resolve_url(std::string_view base, std::string_view reference) {
  UrlHandle from = read_url(base);
  if (!from) return std::nullopt;
  UrlHandle target = read_url(reference, from.get());
  if (!target) return std::nullopt;
  return part(target.get(), CURLUPART_URL);
}

}  // namespace kiv::http
