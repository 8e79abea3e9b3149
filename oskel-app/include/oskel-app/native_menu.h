#pragma once
// The menu bar an application describes in its `AppHandle`. This platform
// has no native menu bar: a desktop window says so once per version of a
// non-empty model, and the model serves headless runs, which activate its
// items by id or title. An activation runs the item's function on the UI
// thread through the handle's queue, unless the model changed meanwhile.
//
// A runner attaches when it starts and keeps the `NativeMenuHandle`; dropping
// the handle detaches, after which finds say the app is not running and
// activations still queued do nothing. The menu lock is never held while an
// action runs or the event loop is woken.

#include <cstdio>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "oskel-app/app_handle.h"

namespace oskel {

template <class... Args>
void native_menu_detach(const std::weak_ptr<AppHandle<Args...>>& app) {
  const auto handle = app.lock();
  if (!handle) return;
  PoisonMutex::Guard lock(handle->menu_lock());
  handle->menu().attached = false;
  handle->menu().items.clear();
}

template <class... Args>
class NativeMenuHandle {
 public:
  explicit NativeMenuHandle(std::weak_ptr<AppHandle<Args...>> app) : m_app(std::move(app)) {}
  NativeMenuHandle(NativeMenuHandle&& other) noexcept
      : m_app(std::exchange(other.m_app, {})),
        m_synced(other.m_synced),
        m_generation(other.m_generation) {}
  NativeMenuHandle& operator=(NativeMenuHandle&&) = delete;
  NativeMenuHandle(const NativeMenuHandle&) = delete;
  NativeMenuHandle& operator=(const NativeMenuHandle&) = delete;
  ~NativeMenuHandle() { native_menu_detach(m_app); }

  const std::weak_ptr<AppHandle<Args...>>& app() const { return m_app; }
  bool synced() const { return m_synced; }
  std::uint64_t generation() const { return m_generation; }
  void mark_synced(std::uint64_t generation) {
    m_synced = true;
    m_generation = generation;
  }

 private:
  std::weak_ptr<AppHandle<Args...>> m_app;
  bool m_synced = false;
  std::uint64_t m_generation = 0;
};

// Reports the current version of the model once per handle: printed as
// "oskel: " and the fault's text and kept in the menu's errors. An empty
// model, or any valid one in a headless run, says nothing.
template <class... Args>
void native_menu_sync(NativeMenuHandle<Args...>& handle) {
  const auto app = handle.app().lock();
  if (!app) return;
  std::vector<NativeMenuItem<Args...>> items;
  bool headless = false;
  {
    PoisonMutex::Guard lock(app->menu_lock());
    const NativeMenu<Args...>& menu = app->menu();
    if (handle.synced() && handle.generation() == menu.generation) return;
    items = menu.items;
    headless = menu.headless;
    handle.mark_synced(menu.generation);
  }
  std::optional<NativeMenuError> fault = validate_native_menu(items);
  if (!fault && !items.empty() && !headless) {
    fault = NativeMenuError{NativeMenuErrorKind::unsupported, {}};
  }
  if (!fault) return;
  std::fprintf(stderr, "oskel: %s\n", native_menu_error_text(*fault).c_str());
  PoisonMutex::Guard lock(app->menu_lock());
  app->menu().errors.push_back(std::move(*fault));
}

// Marks the menu in use by a runner (`headless` for one without a desktop
// window). An invalid model is dropped and its fault kept, unprinted; then
// the model is synced once.
template <class... Args>
NativeMenuHandle<Args...> native_menu_update(const std::shared_ptr<AppHandle<Args...>>& app,
                                             bool headless) {
  {
    PoisonMutex::Guard lock(app->menu_lock());
    NativeMenu<Args...>& menu = app->menu();
    menu.attached = true;
    menu.headless = headless;
    if (auto fault = validate_native_menu(menu.items)) {
      menu.items.clear();
      menu.errors.push_back(std::move(*fault));
    }
  }
  NativeMenuHandle<Args...> handle(app);
  native_menu_sync(handle);
  return handle;
}

// A new version of the model. The application calls it from any thread.
template <class... Args>
void native_menu_set_items(AppHandle<Args...>& app, std::vector<NativeMenuItem<Args...>> items) {
  PoisonMutex::Guard lock(app.menu_lock());
  app.menu().items = std::move(items);
  ++app.menu().generation;
}

// The item `text` names: the first whose id is `text`, else the only one
// titled so. Call under the menu lock.
template <class... Args>
std::expected<std::size_t, NativeMenuError> native_menu_find(const NativeMenu<Args...>& menu,
                                                             std::string_view text) {
  if (!menu.attached)
    return std::unexpected(NativeMenuError{NativeMenuErrorKind::app_not_running, {}});
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < menu.items.size() && !found; ++i) {
    if (!menu.items[i].separator && menu.items[i].id == text) found = i;
  }
  for (std::size_t i = 0; i < menu.items.size() && !found; ++i) {
    if (menu.items[i].separator || menu.items[i].title != text) continue;
    for (std::size_t j = i + 1; j < menu.items.size(); ++j) {
      if (!menu.items[j].separator && menu.items[j].title == text) {
        return std::unexpected(
            NativeMenuError{NativeMenuErrorKind::ambiguous_title, std::string(text)});
      }
    }
    found = i;
  }
  if (!found) {
    return std::unexpected(NativeMenuError{NativeMenuErrorKind::item_not_found, std::string(text)});
  }
  if (!menu.items[*found].enabled) {
    return std::unexpected(NativeMenuError{NativeMenuErrorKind::item_disabled, std::string(text)});
  }
  return *found;
}

// Queues the item `text` names to run on the UI thread and wakes the loop.
// What it finds wrong comes back at once; the queued run does nothing when
// the menu was detached or changed before it.
template <class... Args>
std::expected<void, NativeMenuError> native_menu_activate(
    const std::shared_ptr<AppHandle<Args...>>& app, std::string_view text) {
  std::string id;
  std::uint64_t generation = 0;
  {
    PoisonMutex::Guard lock(app->menu_lock());
    const auto found = native_menu_find(app->menu(), text);
    if (!found) return std::unexpected(found.error());
    id = app->menu().items[*found].id;
    generation = app->menu().generation;
  }
  std::weak_ptr<AppHandle<Args...>> weak = app;
  app->post([weak = std::move(weak), id = std::move(id), generation](Args&... args) {
    const auto handle = weak.lock();
    if (!handle) return false;
    void (*action)(Args & ...) = nullptr;
    {
      PoisonMutex::Guard lock(handle->menu_lock());
      const NativeMenu<Args...>& menu = handle->menu();
      if (!menu.attached || menu.generation != generation) return false;
      const auto found = native_menu_find(menu, id);
      if (!found) return false;
      action = menu.items[*found].action;
    }
    if (!action) return false;
    action(args...);
    return true;
  });
  return {};
}

}  // namespace oskel
