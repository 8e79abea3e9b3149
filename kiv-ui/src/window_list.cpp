/*
 * Keeps a list of windows by key for each UI thread, so that a changed always-on-top flag reaches
 * them all. Windows enter through register_window, and the broadcast covers those registered on
 * the calling thread.
 */
#include "kiv-ui/window_list.h"

#include <utility>
#include <vector>

namespace kiv::ui {

namespace {

struct ListedWindow {
  std::string key;
  std::shared_ptr<oskel::WindowHandle> handle;
};

// One list per UI thread: only that thread's windows are in it.
std::vector<ListedWindow>& window_list() {
  thread_local std::vector<ListedWindow> list;
  return list;
}

}  // namespace

void register_window(const std::shared_ptr<oskel::WindowHandle>& handle, const std::string& key,
                     bool always_on_top) {
  if (handle) handle->set_always_on_top(always_on_top);
  auto& list = window_list();
  // A key is listed once: registering it again drops the old handle and moves the key to the end.
  std::erase_if(list, [&](const ListedWindow& listed) { return listed.key == key; });
  list.push_back({key, handle});
}

void broadcast_window_flag(bool always_on_top) {
  // A null handle keeps its key listed but is skipped here.
  for (const ListedWindow& listed : window_list())
    if (listed.handle) listed.handle->set_always_on_top(always_on_top);
}

std::vector<std::string> registered_window_keys() {
  std::vector<std::string> keys;
  for (const ListedWindow& listed : window_list()) keys.push_back(listed.key);
  return keys;
}

}  // namespace kiv::ui
