#pragma once
// The one "kiv-thumbs" thread of the process: image files are decoded and
// scaled off the UI thread, one request at a time in the order sent, and
// each answer goes back to the window that asked, where it is stored in
// that window's thumbnail cache.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/channel.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

struct ThumbnailRequest {
  std::shared_ptr<oskel::WindowAppHandle> app;  // answered and woken here
  std::filesystem::path path;
  std::uint32_t size = 0;  // logical pixels, as the cache keys it
};

// Makes each thumbnail at twice the requested size and posts the image or
// the failure; ends when every sender is gone.
void thumbnail_thread(Receiver<ThumbnailRequest> requests);

// The process-wide sending end: the first call creates the channel and
// starts the thread (a program that cannot start it stops with "thumbnail
// thread" and the system's error); every call returns the same sender.
const Sender<ThumbnailRequest>& thumbnail_sender();

}  // namespace kiv::app
