/*
 * Loads thumbnails one at a time on a single detached thread. thumbnail_sender starts it on the
 * first call and returns the shared sender; thumbnail_thread receives requests until the channel
 * ends and posts each image or failure to the main thread, which updates the cache.
 */
#include "kiv-app/thumbnail_thread.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "kiv-app/main_post.h"
#include "kiv-app/thumbnail_cache.h"

namespace kiv::app {

void thumbnail_thread(Receiver<ThumbnailRequest> requests) {
  pthread_setname_np(pthread_self(), "kiv-thumbs");
  while (auto request = requests.recv()) {
    // Loads at twice the asked size: 96 gives 192. The product is formed in 64 bits and capped at
    // the largest 32-bit value, so 3,000,000,000 gives 4,294,967,295 instead of wrapping.
    const std::uint64_t target =
        std::min<std::uint64_t>(std::uint64_t(request->size) * 2, 4294967295u);
    Result<ThumbnailImage> image = load_thumbnail(request->path, std::uint32_t(target));
    ThumbnailKey key{std::move(request->path), request->size};
    post_to_main(request->app, [key = std::move(key), image = std::move(image)](
                                   AppState& state, oskel::WindowRequests&) mutable {
      if (image)
        apply_thumbnail(state, key, std::move(*image));
      else
        mark_thumbnail_failed(state, key);
    });
  }
}

const Sender<ThumbnailRequest>& thumbnail_sender() {
  // Never emptied: the thread lives as long as the process.
  static const Sender<ThumbnailRequest> sender = [] {
    auto [sender, receiver] = make_channel<ThumbnailRequest>();
    try {
      std::thread(thumbnail_thread, std::move(receiver)).detach();
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "thumbnail thread: %s\n", e.what());
      std::abort();
    }
    return sender;
  }();
  return sender;
}

}  // namespace kiv::app
