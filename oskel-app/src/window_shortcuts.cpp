#include "oskel-app/window_shortcuts.h"

namespace oskel {

void shortcut_press_bridge(const std::weak_ptr<WindowAppHandle>& app, UiWork work) {
  auto handle = app.lock();
  if (!handle) return;
  // The callback sees no window state, but it may change what the window's
  // view reads: the window builds and draws again after it.
  handle->post([work = std::move(work)](WindowFrames&, WindowRequests& requests) {
    requests.activation_token = work.activation_token;
    work.run(&requests);
    // The token is the press's alone: it never reaches the window.
    requests.activation_token.reset();
    return true;
  });
}

std::optional<ShortcutAttachment> shortcut_service_rebind(const WindowSpec& spec,
                                                          std::function<void()> wake,
                                                          bool wayland) {
  if (!spec.shortcuts || !spec.app) return std::nullopt;
  auto post = std::make_shared<const std::function<void(UiWork)>>(
      [app = std::weak_ptr<WindowAppHandle>(spec.app)](UiWork work) {
        shortcut_press_bridge(app, std::move(work));
      });
  return std::optional<ShortcutAttachment>(spec.shortcuts->attach(
      std::move(post), std::make_shared<const std::function<void()>>(std::move(wake)), false,
      wayland));
}

}  // namespace oskel
