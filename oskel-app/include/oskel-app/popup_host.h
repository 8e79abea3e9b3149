#pragma once
// A pop-up menu on the desktop: its own borderless window, placed where the
// owning window asked (kept on the owner's monitor, or on Wayland on the
// screen by the compositor) and drawn by the
// element runtime. While it is shown it holds the pointer and keyboard:
// Up and Down move the highlight, Enter picks, Right and Left enter and
// leave submenus, Escape or a press outside cancels. The owning window's
// host carries its events and takes the answer. UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "oskel-app/gpu_context.h"
#include "oskel-runtime/popup_menu.h"
#include "window/event_loop.h"

namespace oskel {

// One level of the shown menu: the items and the highlighted row.
struct PopupLevel {
  PopupMenu menu;
  std::optional<std::size_t> highlight;
};

// The next row from `from` in the direction of `step` (+1 or -1) that can be
// highlighted (an enabled item or a submenu), wrapping around; none when the
// menu has no such row.
std::optional<std::size_t> popup_next_row(const PopupMenu& menu, std::optional<std::size_t> from,
                                          int step);

// Whether a row takes the highlight and can be chosen.
bool popup_row_choosable(const PopupMenu& menu, std::size_t row);

// Where the owning window is and what it draws with.
struct PopupOwner {
  std::shared_ptr<GpuContext> gpu;
  const kiv::window::Window* window = nullptr;
  bool dark = true;
};

class PopupHost {
 public:
  // Creates and shows the menu's window (on Wayland a pop-up the compositor
  // places at the point of its owner); an error when the window or its
  // surface cannot be made.
  static kiv::Result<std::unique_ptr<PopupHost>> open(kiv::window::EventLoop& loop,
                                                      const PopupOwner& owner, PopupMenu menu,
                                                      const PopupPlacement& placement);
  ~PopupHost();
  PopupHost(const PopupHost&) = delete;
  PopupHost& operator=(const PopupHost&) = delete;

  kiv::window::WindowId window_id() const;
  void window_event(kiv::window::WindowEventData& event);
  // Cancels the menu (the owner lost focus, hid or closed).
  void cancel();
  // Once the menu is answered: the picked id, or none for a cancellation.
  std::optional<std::optional<std::string>> take_answer();
  bool answered() const;

 private:
  struct Parts;
  explicit PopupHost(std::unique_ptr<Parts> parts);
  void draw();
  void fit_window();
  void activate(std::size_t row);
  void key(const kiv::window::KeyEvent& event);
  std::optional<std::size_t> row_at(float x, float y) const;

  std::unique_ptr<Parts> m_parts;
};

}  // namespace oskel
