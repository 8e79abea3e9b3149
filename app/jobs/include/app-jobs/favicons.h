#pragma once
// Site icons for web links: fetched once per host and run from a site-icon
// service into config/favicons/<host>.ico, then shown through the thumbnail
// cache like any picture. Hosts that name a private or local machine are
// never sent to the service, and every fetch gives up after 5 seconds.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app-jobs/thumbnails.h"

namespace kiv::app {

inline constexpr std::size_t kFaviconBodyLimit = 262144;
inline constexpr std::chrono::seconds kFaviconTimeout{5};

// The lower-cased host of an http(s) link: after the last "@", before the
// first ":", 1 to 253 bytes of letters, digits, "-" and "."; none otherwise.
std::optional<std::string> url_host(std::string_view url);

// False for names of this machine or a private network (no dot, localhost,
// .local, .lan, .internal, .home.arpa and the like) and for IP addresses:
// asking a public service about them would tell it where the user goes.
bool favicon_host_is_public(std::string_view host);

// The site-icon service of this build (its KIV_FAVICON_SERVICE setting),
// without a trailing "/".
std::string favicon_service();

struct Favicons {
  std::filesystem::path folder;  // config_dir()/favicons
  std::string service = favicon_service();
  std::mutex mutex{};
  std::set<std::string> requested{};  // fetched at most once per run
};

// The icon through the thumbnail cache when its file is there; otherwise a
// fetch thread is started (once per host per run) and nothing is returned.
// `redraw` is posted to the window after a successful fetch.
std::optional<ImageRef> favicon_for(Favicons& favicons, ThumbnailCache& cache,
                                    std::string_view host, oskel::ImageCache* pool,
                                    const SendThumbnailRequest& send,
                                    const std::function<void()>& redraw);

// One fetch, on the calling thread: true when the icon file was written.
bool fetch_favicon(const std::string& service, const std::string& host,
                   const std::filesystem::path& file);

}  // namespace kiv::app
