#include "oskel-runtime/pixels_watch.h"

#include <unordered_map>

namespace oskel {

namespace {

void stop_watching(const PixelsWatch::Watched& watched) {
  watched.registration->alive.store(false);
}

}  // namespace

void pixels_watch_wake(PixelsWatch& watch, std::function<void()> wake_target) {
  // Writers on other threads read the wake of the listener they hold: a new
  // listener, not a changed one, and every buffer is registered anew.
  for (const auto& entry : watch.watched) stop_watching(entry.second);
  watch.watched.clear();
  watch.listener = std::make_shared<PixelsListener>();
  watch.listener->wake = std::move(wake_target);
}

void pixels_watch_begin(PixelsWatch& watch) {
  ++watch.paint;
  watch.listener->changed.store(false);
}

void pixels_watch_shown(PixelsWatch& watch, const Pixels& pixels) {
  if (!pixels.listeners) return;
  auto [entry, added] = watch.watched.try_emplace(pixels.listeners->id);
  if (added) entry->second.registration = pixels_listen(pixels, watch.listener);
  entry->second.shown = watch.paint;
}

void pixels_watch_end(PixelsWatch& watch) {
  std::erase_if(watch.watched, [&](const auto& entry) {
    const PixelsWatch::Watched& watched = entry.second;
    if (watched.shown == watch.paint) return false;
    stop_watching(watched);
    return true;
  });
}

}  // namespace oskel
