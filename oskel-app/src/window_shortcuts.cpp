#include "oskel-app/window_shortcuts.h"

#include <utility>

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

void shortcut_press_bridge(const std::weak_ptr<WindowAppHandle>& app, ShortcutId registration,
                           std::optional<std::string> text) {
  auto handle = app.lock();
  if (!handle) return;
  handle->post(
      [app, registration, text = std::move(text)](WindowFrames&, WindowRequests& requests) mutable {
        return run_shortcut_registration(requests, app, registration, std::move(text));
      });
}

bool run_shortcut_registration(WindowRequests& requests, const std::weak_ptr<WindowAppHandle>& app,
                               ShortcutId registration, std::optional<std::string> text) {
  // A window whose handle or service is gone, or a registration dropped
  // since the press, runs nothing; the frame after it runs all the same.
  const std::shared_ptr<WindowAppHandle> handle = app.lock();
  if (!handle) return true;
  const std::shared_ptr<ShortcutService> shortcuts = handle->shortcut_service();
  if (!shortcuts) return true;
  requests.activation_token = text;
  shortcuts->deliver_press(registration, text, &requests);
  // The token is the press's alone: it never reaches the window.
  requests.activation_token.reset();
  return true;
}

std::optional<ShortcutAttachment> shortcut_service_rebind(const WindowSpec& spec,
                                                          std::function<void()> wake,
                                                          bool wayland) {
  if (!spec.shortcuts || !spec.app) return std::nullopt;
  spec.app->set_shortcut_service(spec.shortcuts);
  auto post = std::make_shared<const std::function<void(UiWork)>>(
      [app = std::weak_ptr<WindowAppHandle>(spec.app)](UiWork work) {
        // A press travels as its registration and text; other edges as work.
        if (work.registration) {
          shortcut_press_bridge(app, *work.registration, std::move(work.activation_token));
        } else {
          shortcut_press_bridge(app, std::move(work));
        }
      });
  return std::optional<ShortcutAttachment>(spec.shortcuts->attach(
      std::move(post), std::make_shared<const std::function<void()>>(std::move(wake)), false,
      wayland));
}

}  // namespace oskel
