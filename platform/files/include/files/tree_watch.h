#pragma once
// Watching a whole folder tree through inotify: folders created or moved in
// later are watched too, and every batch of changes reaches a callback on the
// watch's own thread, which ends when the watch is dropped.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/result.h"

namespace kiv::files {

struct TreeEvent {
  // Full paths that changed (created, deleted, written, moved, status
  // changed); a folder's own path when changes below it may have been lost
  // (the kernel's queue overflowed).
  std::vector<std::filesystem::path> paths;
};

class TreeWatch {
 public:
  // Fails when inotify cannot be set up or the root cannot be watched.
  static Result<std::unique_ptr<TreeWatch>> start(const std::filesystem::path& root,
                                                  std::function<void(const TreeEvent&)> callback);
  ~TreeWatch();
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;

  struct State;

 private:
  explicit TreeWatch(std::shared_ptr<State> state);
  std::shared_ptr<State> m_state;
};

}  // namespace kiv::files
