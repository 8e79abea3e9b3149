/*
 * Finds a small site icon for a host, backed by one ".ico" file per host in a folder. A lookup
 * goes to the thumbnail cache when that file has content; otherwise a host that looks public is
 * fetched on a detached thread, which stores the file and then calls redraw, so that the following
 * lookup can find it. The set of requested hosts, used under its mutex, keeps repeated redraws
 * from starting repeated fetches.
 */
#include "app-jobs/favicons.h"

#include <system_error>

#include "base/detached_thread.h"
#include "files/atomic_write.h"
#include "http/fetch.h"

namespace kiv::app {

std::optional<std::string> url_host(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://"))
    rest = url.substr(7);
  else if (url.starts_with("https://"))
    rest = url.substr(8);
  else
    return std::nullopt;
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
    rest.remove_prefix(at + 1);
  // An IPv6 literal such as "[::1]" is cut to "[" here, which the loop then refuses.
  rest = rest.substr(0, rest.find(':'));
  std::string host;
  for (char c : rest) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
      return std::nullopt;
    host += c;
  }
  if (host.empty() || host.size() > 253 || host[0] == '.') return std::nullopt;
  return host;
}

// Trailing dots go first, so that "printer.local." still meets the suffix list.
bool favicon_host_is_public(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  if (host.find('.') == std::string_view::npos) return false;  // an intranet name
  if (host.find_first_not_of("0123456789.") == std::string_view::npos) return false;  // IPv4
  for (std::string_view local :
       {".localhost", ".local", ".lan", ".internal", ".intranet", ".home", ".corp", ".home.arpa",
        ".in-addr.arpa", ".test", ".invalid", ".example"}) {
    if (host.ends_with(local)) return false;
  }
  return true;
}

std::string favicon_service() {
  std::string service = KIV_FAVICON_SERVICE;
  while (service.ends_with('/')) service.pop_back();
  return service;
}

bool fetch_favicon(const std::string& service, const std::string& host,
                   const std::filesystem::path& file) {
  http::PreparedRequest request{.url = service + "/ip3/" + host + ".ico"};
  auto reply = http::fetch_reply(request, kFaviconTimeout, [] { return false; }, kFaviconBodyLimit,
                                 {.connect_timeout = kFaviconTimeout});
  // An error page is no icon: only a success is stored.
  if (!reply || reply->status < 200 || reply->status > 299 || reply->body.empty() ||
      reply->body.size() > kFaviconBodyLimit)
    return false;
  // create_directories also returns false when the folder already exists, so the error code is
  // tested instead.
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return false;
  return files::write_file_atomic(file, reply->body).has_value();
}

std::optional<ImageRef> favicon_for(Favicons& favicons, ThumbnailCache& cache,
                                    std::string_view host, oskel::ImageCache* pool,
                                    const SendThumbnailRequest& send,
                                    const std::function<void()>& redraw) {
  const std::filesystem::path file = favicons.folder / (std::string(host) + ".ico");
  std::error_code error;
  // An empty file counts as missing.
  const auto size = std::filesystem::file_size(file, error);
  if (!error && size > 0) return cache.thumbnail_for(file, 14, pool, send);
  if (!favicon_host_is_public(host)) return std::nullopt;
  std::lock_guard lock(favicons.mutex);
  // A host stays in the set when its fetch fails, so it is not asked for again while its entry is
  // there.
  if (!favicons.requested.insert(std::string(host)).second) return std::nullopt;
  // The thread can outlive this call, so it takes copies and no reference to favicons.
  spawn_detached([service = favicons.service, host = std::string(host), file, redraw] {
    if (fetch_favicon(service, host, file) && redraw) redraw();
  });
  return std::nullopt;
}

}  // namespace kiv::app
