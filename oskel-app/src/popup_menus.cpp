// The window host's side of pop-up menus: the runtime queues them, the host
// shows the front one in a window of its own and returns the pick or the
// cancellation through the runtime's result path.

#include <cstdio>

#include "oskel-app/window_host.h"
#include "oskel-platform/appearance.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace win = kiv::window;

void WindowHost::show_popup_menu(win::EventLoop& loop, const std::shared_ptr<win::Window>* shown) {
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) return;
  if (m_popup) {
    // A menu goes with its window.
    if (!shown) {
      m_popup->cancel();
      finish_popup_menu();
    }
    return;
  }
  if (!shown) return;
  PopupQueue& queue = core->hub.popups;
  bool answered = false;
  while (!queue.requests.empty() && !queue.popup_open) {
    const auto placement = open_popup_menu(*core);
    if (placement) {
      std::optional<std::string_view> theme;
      if (m_setup.tooling.theme) theme = *m_setup.tooling.theme;
      const PopupOwner owner{m_gpu, shown->get(), window_prefers_dark(*shown, theme)};
      auto opened = PopupHost::open(loop, owner, queue.requests.front().menu, *placement);
      if (opened) {
        m_popup = std::move(*opened);
        break;
      }
      // Without a window to hang from the menu is cancelled at once.
      if (opened.error().kind != kiv::ErrorKind::unsupported)
        std::fprintf(stderr, "oskel: pop-up menu: %s\n", opened.error().message.c_str());
    }
    deliver_popup_result(*core, std::nullopt);
    answered = true;
  }
  if (answered) {
    m_runtime->mark_dirty();
    request_redraw();
  }
}

bool WindowHost::finish_popup_menu() {
  if (!m_popup) return false;
  auto answer = m_popup->take_answer();
  if (!answer) return false;
  m_popup.reset();
  WindowRuntimeCore* core = m_runtime->runtime_core();
  if (!core) return false;
  if (auto error = deliver_popup_result(*core, *answer)) {
    std::fprintf(stderr, "oskel: %s\n",
                 popup_menu_error_text(*error, answer->value_or("")).c_str());
    deliver_popup_result(*core, std::nullopt);
  }
  m_runtime->mark_dirty();
  request_redraw();
  return true;
}

}  // namespace oskel
