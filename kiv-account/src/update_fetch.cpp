/*
 * Fetches the release manifest and packages over HTTP and keeps redirects on the configured
 * origin. fetch_release_manifest checks its own address, reads a body of limited size and hands it
 * to release_from_manifest_body. fetch_url returns a stream only for status 200 and follows a
 * redirect by calling itself with a higher depth. Transport failures become NetError values whose
 * exact wording other code searches.
 */
#include "kiv-account/update_fetch.h"

#include <algorithm>
#include <cerrno>

#include "ascii_case.h"
#include "http/fetch.h"
#include "http/url.h"
#include "kiv-account/manifest_body.h"

namespace kiv::account {
namespace {

// Absent, or holding anything but tab and printable ASCII: missing.
const std::string* usable_location(const std::vector<http::Header>& headers) {
  for (const auto& [name, value] : headers) {
    // The first location header decides; if its value is unusable, later ones are not tried.
    if (name != "location") continue;
    bool printable = std::ranges::all_of(
        value, [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
    return printable ? &value : nullptr;
  }
  return nullptr;
}

// Accepts "/v1.2.3/file" and refuses "/v1.2/file", "/v1.2.3/" and "/v1.2.3/a/b".
bool is_package_path(std::string_view path) {
  if (!path.starts_with("/v")) return false;
  path.remove_prefix(2);
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos || !is_release_version(path.substr(0, slash))) return false;
  std::string_view file = path.substr(slash + 1);
  return !file.empty() && file.find('/') == std::string_view::npos;
}

// One errno with its name and the word placed before it: ECONNREFUSED for host h reads "connect
// ECONNREFUSED h".
struct SystemCode {
  int number;
  const char* code;
  const char* verb;
};
constexpr SystemCode kSystemCodes[] = {
    {ECONNREFUSED, "ECONNREFUSED", "connect"}, {ECONNRESET, "ECONNRESET", "read"},
    {EHOSTUNREACH, "EHOSTUNREACH", "connect"}, {ENETUNREACH, "ENETUNREACH", "connect"},
    {ECONNABORTED, "ECONNABORTED", "read"},    {EPIPE, "EPIPE", "write"},
};

// The update check tells "offline" from "try later" by these codes.
NetError transport_error(const http::HttpError& error, std::string_view url) {
  using Kind = http::HttpError::Kind;
  switch (error.kind) {
    case Kind::timeout:
      return {"", "timeout"};
    case Kind::redirect:
      return {"", "redirect"};
    case Kind::too_large:
      return {"", "too large"};
    case Kind::cancelled:
      return {"", "aborted"};
    case Kind::network:
      break;
  }
  // Only network errors get this far. An early end and a failed host lookup are tested before
  // errno, since each has its own wording.
  if (error.ended_early) return {"", "socket hang up"};
  auto parts = http::parse_url(url);
  std::string host = parts ? parts->host : std::string();
  if (error.host_not_found) return {"ENOTFOUND", "getaddrinfo ENOTFOUND " + host};
  for (const SystemCode& known : kSystemCodes) {
    if (error.system_errno == known.number)
      return {known.code, std::string(known.verb) + " " + known.code + " " + host};
  }
  // Gets the same text as the client's own timeout, so classify_check_failure treats both alike.
  if (error.system_errno == ETIMEDOUT) return {"", "timeout"};
  return {"", error.description.empty() ? error.text() : error.description};
}

}  // namespace

bool url_is_allowed(const UpdateConfig& config, std::string_view url, UrlRule rule) {
  auto parts = http::parse_url(url);
  if (!parts || parts->scheme != config.scheme) return false;
  if (!parts->user.empty() || !parts->password.empty()) return false;
  // update_base_url leaves out a default port, so this test relies on parse_url filling it in.
  if (parts->port != config.port) return false;
  // Only the address's host is lowered, so config.host must already be in lower case.
  if (parts->host.empty() || ascii_lower(parts->host) != config.host) return false;
  // A bare "?" or "#" with nothing after it passes; real query or fragment text does not.
  if ((parts->query && !parts->query->empty()) || (parts->fragment && !parts->fragment->empty()))
    return false;
  switch (rule) {
    case UrlRule::manifest_url:
      return parts->path == "/latest.json";
    case UrlRule::same_origin:
      return true;
    case UrlRule::package_url:
      return is_package_path(parts->path);
  }
  // Reached only if rule holds a value outside the enum.
  return false;
}

// Gives code that reads a body itself, such as the package download, the same error wording as a
// failed request.
NetError read_error_to_net_error(const http::HttpError& error, std::string_view url) {
  return transport_error(error, url);
}

NetResult<http::HttpStream> fetch_url(const UpdateConfig& config, std::string_view url,
                                      std::chrono::seconds timeout, int depth) {
  http::PreparedRequest request{
      .method = "GET",
      .url = std::string(url),
      .headers = {{"Accept", "application/octet-stream"}, {"User-Agent", "Kiv"}},
      .body = http::NoBody{}};
  // Redirects come back as replies: each target is judged below, never by the client.
  http::RequestOptions options{.connect_timeout = timeout,
                               .decode_content = false,
                               .redirects_as_replies = true,
                               .idle_timeout = timeout};
  std::string target;
  {
    auto stream = http::stream_reply(request, timeout, {}, options);
    if (!stream) return std::unexpected(transport_error(stream.error(), url));
    std::uint16_t status = stream->status();
    if (status == 200) return std::move(*stream);
    // Other successes such as 204 or 206 are refused as well, because callers expect one complete
    // body.
    if (status < 300 || status > 399) return net_fail("status " + std::to_string(status));
    const std::string* location = usable_location(stream->headers());
    // Counting from depth 0, at most kMaxUpdateRedirects redirects are followed; the next one
    // fails.
    if (!location || depth >= kMaxUpdateRedirects) return net_fail("redirect");
    // A relative location is resolved against the current address first, so the origin test sees a
    // full one. Targets need only share the origin; the manifest and package path rules apply to
    // the first address.
    auto resolved = http::resolve_url(url, *location);
    if (!resolved || !url_is_allowed(config, *resolved, UrlRule::same_origin))
      return net_fail("redirect");
    target = std::move(*resolved);
  }  // the redirect's own transfer ends before the next one starts
  return fetch_url(config, target, timeout, depth + 1);
}

NetResult<std::optional<Release>> fetch_release_manifest(const UpdateConfig& config) {
  std::string url = update_base_url(config) + "/latest.json";
  if (!url_is_allowed(config, url, UrlRule::manifest_url)) return net_fail("manifest url");
  auto stream = fetch_url(config, url, kManifestTimeout);
  if (!stream) return std::unexpected(stream.error());
  // One byte past the limit is enough to call the body too large.
  std::string body;
  while (body.size() <= kMaxManifestBytes) {
    auto chunk = stream->next_chunk();
    if (!chunk) return std::unexpected(read_error_to_net_error(chunk.error(), url));
    if (!*chunk) break;
    // Takes no more than the room left up to one byte past the limit. With a limit of 10 and 8
    // bytes held, a chunk of 5 adds 3; the body is then 11 long, which ends the loop and fails the
    // test below.
    body.append(chunk->value(), 0, kMaxManifestBytes + 1 - body.size());
  }
  if (body.size() > kMaxManifestBytes) return net_fail("too large");
  return release_from_manifest_body(body, config);
}

}  // namespace kiv::account
