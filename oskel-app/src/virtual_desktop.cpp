/*
 * Routes scripted input and the windows' own requests across a set of windows that share one
 * desktop. `stack` holds indices into `windows` from bottom to top, and key, hover, press and
 * drag_over are such indices too, so the window list must keep its order while they are in use.
 * `desktop_initial_state` has to run first, since it fills the stack that hit tests walk.
 * `route_script_event` turns an event's target into a desktop point, picks the window and hands it
 * window-local coordinates, while `route_desktop_requests` carries out raises and activations and
 * repairs the key window.
 */
#include "oskel-app/virtual_desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oskel {

namespace {

constexpr int kRoutingPasses = 8;

// The hit test uses this as well, so a visible window that refuses focus is passed over by the
// pointer and a click lands on what lies beneath it.
bool takes_focus(const VirtualDesktop& desktop, size_t index) {
  const DesktopWindow& window = *desktop.windows[index];
  return window.is_visible() && !window.refuses_focus();
}

// Moves on-top windows to the end of the stack, which is the top. The sort must be stable: it runs
// after every raise, and the order within each group is the one earlier raises built.
void sort_by_on_top(VirtualDesktop& desktop) {
  std::stable_sort(desktop.stack.begin(), desktop.stack.end(), [&](size_t a, size_t b) {
    return !desktop.windows[a]->is_on_top() && desktop.windows[b]->is_on_top();
  });
}

std::optional<size_t> topmost_taking_focus(const VirtualDesktop& desktop) {
  for (auto it = desktop.stack.rbegin(); it != desktop.stack.rend(); ++it)
    if (takes_focus(desktop, *it)) return *it;
  return std::nullopt;
}

// Window `index` asked to be (or was made) the key window of a focused
// desktop.
void activate(VirtualDesktop& desktop, size_t index) {
  const bool already = desktop.key == index && desktop.focused;
  // An unfocused desktop's key window was already told it lost focus, so only a focused one passes
  // the loss on before the gain.
  if (desktop.key && *desktop.key != index && desktop.focused)
    desktop.windows[*desktop.key]->set_focus(false);
  if (!already) desktop.windows[index]->set_focus(true);
  desktop.key = index;
  desktop.focused = true;
}

// A hidden window or one that now refuses focus gives way to the topmost
// one that takes it. True when the choice had to be made.
bool repair_key(VirtualDesktop& desktop) {
  if (desktop.key && takes_focus(desktop, *desktop.key)) return false;
  const std::optional<size_t> next = topmost_taking_focus(desktop);
  if (next && next != desktop.key) {
    if (desktop.focused) {
      if (desktop.key) desktop.windows[*desktop.key]->set_focus(false);
      desktop.windows[*next]->set_focus(true);
    }
    desktop.key = next;
  } else if (!next && desktop.key) {
    if (desktop.focused) desktop.windows[*desktop.key]->set_focus(false);
    // With no window left to take focus the desktop has no key, yet `focused` stays as it was, so
    // the next window chosen here gets the focus at once.
    desktop.key.reset();
  }
  return true;
}

void drop_hidden_pointer_targets(VirtualDesktop& desktop) {
  for (std::optional<size_t>* target : {&desktop.hover, &desktop.press})
    if (*target && !desktop.windows[**target]->is_visible()) target->reset();
}

std::array<float, 2> to_window(const VirtualDesktop& desktop, size_t index,
                               std::array<float, 2> point) {
  // The hit test uses the same snapped origin, so a point found inside a window never comes out
  // with a negative coordinate.
  const std::array<float, 2> origin = snapped_origin(desktop, index);
  return {point[0] - origin[0], point[1] - origin[1]};
}

// The key window first, then the others from the top of the stack.
std::vector<size_t> key_then_stack(const VirtualDesktop& desktop, bool visible_only) {
  std::vector<size_t> order;
  if (desktop.key && (!visible_only || desktop.windows[*desktop.key]->is_visible()))
    order.push_back(*desktop.key);
  for (auto it = desktop.stack.rbegin(); it != desktop.stack.rend(); ++it)
    if (*it != desktop.key && (!visible_only || desktop.windows[*it]->is_visible()))
      order.push_back(*it);
  return order;
}

// Gives the event's place in desktop coordinates: an explicit point as it is, an element's point
// shifted by its window's origin, and for no target the hovered window's held move or an offset
// from the last press. A last press at (40, 30) with offset (5, 0) gives (45, 30).
kiv::Result<std::array<float, 2>> resolve_point(const VirtualDesktop& desktop,
                                                const EventTarget& target, bool positionless,
                                                std::array<float, 2> last_press) {
  if (const auto* point = std::get_if<std::array<float, 2>>(&target)) return *point;
  if (const auto* element = std::get_if<ElementTarget>(&target)) {
    for (size_t index : key_then_stack(desktop, true)) {
      if (auto at = desktop.windows[index]->link_target(element->key)) {
        const std::array<float, 2> origin = snapped_origin(desktop, index);
        return std::array<float, 2>{(*at)[0] + origin[0], (*at)[1] + origin[1]};
      }
    }
    return kiv::fail(kiv::ErrorKind::not_found,
                     "script: no element with key " + element->key + " in a visible window");
  }
  const auto& none = std::get<NoTarget>(target);
  if (positionless) {
    if (desktop.hover) {
      if (auto held = desktop.windows[*desktop.hover]->held_pointer_move()) {
        const std::array<float, 2> origin = snapped_origin(desktop, *desktop.hover);
        return std::array<float, 2>{(*held)[0] + origin[0], (*held)[1] + origin[1]};
      }
    }
    return std::array<float, 2>{0, 0};
  }
  return std::array<float, 2>{last_press[0] + none.offset[0], last_press[1] + none.offset[1]};
}

bool is_keyboard(WindowInputKind kind) {
  return kind == WindowInputKind::modifiers || kind == WindowInputKind::key ||
         kind == WindowInputKind::text || kind == WindowInputKind::transfer;
}

bool is_press(WindowInputKind kind) {
  return kind == WindowInputKind::pointer_press || kind == WindowInputKind::secondary_press;
}

// Kinds that have no position of their own: they land where the pointer is.
bool is_positionless(WindowInputKind kind) {
  return kind == WindowInputKind::wheel || kind == WindowInputKind::gesture ||
         kind == WindowInputKind::pointer_other;
}

// The key window hears only real changes, so focusing a focused desktop does nothing. The key is
// kept while unfocused, which lets focus return to the same window.
void set_desktop_focus(VirtualDesktop& desktop, bool focused) {
  if (desktop.focused && desktop.key && !focused) desktop.windows[*desktop.key]->set_focus(false);
  if ((!desktop.focused || !desktop.key) && focused && desktop.key)
    desktop.windows[*desktop.key]->set_focus(true);
  desktop.focused = focused;
}

// A press captures the pointer: until the release, moves go to the pressed window even outside its
// frame, and they leave hover alone because no hit test runs. With a pressed window whose origin
// is (100, 100), a move to (90, 120) arrives there as (-10, 20).
void route_pointer(VirtualDesktop& desktop, WindowInput input, std::array<float, 2> point,
                   std::array<float, 2>& last_press) {
  const WindowInputKind kind = input.kind;
  const bool move = kind == WindowInputKind::pointer_move;
  const bool release = kind == WindowInputKind::pointer_release;
  const bool press = is_press(kind);
  std::optional<size_t> target;
  bool hit_tested = false;
  if ((move || release) && desktop.press) {
    target = desktop.press;
  } else {
    target = window_at(desktop, point);
    hit_tested = true;
  }
  if ((move || press) && hit_tested && desktop.hover != target) {
    if (desktop.hover) desktop.windows[*desktop.hover]->reset_clicks();
    desktop.hover = target;
  }
  if (press) {
    // Recorded even when the press hits no window, since later events without a target are placed
    // relative to it.
    last_press = point;
    desktop.press = target;
    if (target) {
      raise_window(desktop, *target);
      if (desktop.key && *desktop.key != *target && desktop.focused)
        desktop.windows[*desktop.key]->set_focus(false);
      desktop.windows[*target]->set_focus(true);
      desktop.key = target;
      desktop.focused = true;
    } else {
      if (desktop.key && desktop.focused) desktop.windows[*desktop.key]->set_focus(false);
      // A press on the bare desktop takes focus away but leaves `key` set, so a later focus event
      // can give it back.
      desktop.focused = false;
    }
  }
  // Cleared only after the target was chosen, so the release itself still reaches the window that
  // took the press.
  if (release) desktop.press.reset();
  if (target) {
    const std::array<float, 2> at = to_window(desktop, *target, point);
    desktop.windows[*target]->input(std::move(input), at[0], at[1]);
  }
}

WindowInput file_drag_input(FileDropStep phase, std::array<float, 2> at,
                            std::vector<std::string> paths) {
  input::DropFiles drop;
  drop.phase.phase = phase;
  drop.phase.position = at;
  drop.phase.items = std::move(paths);
  WindowInput event{WindowInputKind::file_drag, {}, nullptr};
  event.record.payload = std::move(drop);
  return event;
}

void route_file_drag(VirtualDesktop& desktop, const FileDragEvent& drag,
                     std::array<float, 2> point) {
  const std::optional<size_t> target =
      drag.step == FileDragStep::cancel ? desktop.drag_over : window_at(desktop, point);
  // The window left behind hears `left` before the new one hears `moved` or `dropped`. On a cancel
  // both are the same window, so its single `left` comes from the end of the function.
  if (desktop.drag_over && target != desktop.drag_over) {
    const std::array<float, 2> at = to_window(desktop, *desktop.drag_over, point);
    desktop.windows[*desktop.drag_over]->input(file_drag_input(FileDropStep::left, at, {}), at[0],
                                               at[1]);
  }
  // Only a hover leaves a drag in progress; a drop or a cancel ends it here, before the target's
  // handler runs.
  desktop.drag_over = drag.step == FileDragStep::hover ? target : std::nullopt;
  if (!target) return;
  const std::array<float, 2> at = to_window(desktop, *target, point);
  const FileDropStep phase = drag.step == FileDragStep::hover  ? FileDropStep::moved
                             : drag.step == FileDragStep::drop ? FileDropStep::dropped
                                                               : FileDropStep::left;
  std::vector<std::string> paths;
  if (drag.step != FileDragStep::cancel) paths = drag.paths;
  desktop.windows[*target]->input(file_drag_input(phase, at, std::move(paths)), at[0], at[1]);
}

// Offers the reopen to every window first; only if neither they nor the application handled it
// does the desktop bring one hidden window back itself.
void route_reopen(VirtualDesktop& desktop, const DisplayList& displays, double time) {
  const size_t n = desktop.windows.size();
  const auto candidate = [](const LifecycleFlags& flags) {
    return !flags.closed && !flags.excluded;
  };
  const std::vector<LifecycleFlags> before = collect_lifecycle_flags(desktop.windows);
  bool some_visible = false;
  for (size_t i = 0; i < n; ++i)
    some_visible = some_visible || (candidate(before[i]) && desktop.windows[i]->is_visible());
  bool handled = false;
  // `reopen` stands left of `||` so that every window is asked, even after one has handled it.
  for (auto& window : desktop.windows) handled = window->reopen(some_visible) || handled;
  if (handled || desktop.reopen_handled_by_app) return;
  route_desktop_requests(desktop, displays, time);

  // The requests just routed may have shown, hidden or closed windows.
  const std::vector<LifecycleFlags> after = collect_lifecycle_flags(desktop.windows);
  std::optional<size_t> latest, preferred;
  uint64_t latest_stamp = 0;
  for (size_t i = 0; i < std::min(n, after.size()); ++i) {
    const LifecycleFlags& flags = after[i];
    if (!candidate(flags)) continue;
    if (desktop.windows[i]->is_visible()) return;
    // The window hidden last wins; a stamp of 0 doesn't count, and equal stamps go to the later
    // index. Stamps 3, 0 and 7 choose index 2, and only if all candidates have 0 does the first
    // preferred window get its turn.
    if (flags.hide_stamp > 0 && flags.hide_stamp >= latest_stamp) {
      latest = i;
      latest_stamp = flags.hide_stamp;
    }
    if (flags.preferred && !preferred) preferred = i;
  }
  const std::optional<size_t> chosen = latest ? latest : preferred;
  if (!chosen) return;
  DesktopWindow& window = *desktop.windows[*chosen];
  if (!window.show() || !window.is_visible()) return;
  raise_window(desktop, *chosen);
  if (!window.refuses_focus()) activate(desktop, *chosen);
}

// The window a pop-up menu or file-dialog answer goes to.
size_t answer_target(const VirtualDesktop& desktop, bool (DesktopWindow::*waiting)() const) {
  // The predicate is a pointer to member, so menus and dialogs share this search. When no window
  // is waiting, the answer still goes to the key window or else to `selected`, which must then be
  // a valid index.
  if (desktop.key && (desktop.windows[*desktop.key].get()->*waiting)()) return *desktop.key;
  for (auto it = desktop.stack.rbegin(); it != desktop.stack.rend(); ++it)
    if ((desktop.windows[*it].get()->*waiting)()) return *it;
  return desktop.key.value_or(desktop.selected);
}

kiv::Result<void> with_prefix(kiv::Result<void> result, std::string_view prefix) {
  if (result) return {};
  return kiv::fail(result.error().kind, std::string(prefix) + result.error().message);
}

}  // namespace

void desktop_initial_state(VirtualDesktop& desktop) {
  desktop.stack.clear();
  for (size_t i = 0; i < desktop.windows.size(); ++i) desktop.stack.push_back(i);
  sort_by_on_top(desktop);
  desktop.key = topmost_taking_focus(desktop);
  if (desktop.key) desktop.windows[*desktop.key]->set_focus(true);
  desktop.focused = true;
  desktop.hover.reset();
  desktop.press.reset();
  desktop.drag_over.reset();
}

// A raise reaches the top of the window's own group only: with window 2 on top, raising 0 in {0,
// 1, 2} gives {1, 2, 0}, and the sort makes it {1, 0, 2}.
void raise_window(VirtualDesktop& desktop, size_t index) {
  std::erase(desktop.stack, index);
  desktop.stack.push_back(index);
  sort_by_on_top(desktop);
}

// Rounds to whole device pixels and back: at scale 2 an offset of 10.3 becomes 20.6, then 21, then
// 10.5. `scale` must not be zero.
std::array<float, 2> snapped_origin(const VirtualDesktop& desktop, size_t index) {
  const FrameRect frame = desktop.windows[index]->frame();
  const float scale = desktop.scale;
  return {std::round((frame.x - desktop.origin[0]) * scale) / scale,
          std::round((frame.y - desktop.origin[1]) * scale) / scale};
}

std::optional<size_t> window_at(const VirtualDesktop& desktop, std::array<float, 2> point) {
  for (auto it = desktop.stack.rbegin(); it != desktop.stack.rend(); ++it) {
    if (!takes_focus(desktop, *it)) continue;
    const std::array<float, 2> o = snapped_origin(desktop, *it);
    const FrameRect frame = desktop.windows[*it]->frame();
    // The left and top edges belong to the window, the right and bottom ones don't: an origin of
    // 10 with width 100 covers 10 up to but not including 110.
    if (o[0] <= point[0] && point[0] < o[0] + frame.width && o[1] <= point[1] &&
        point[1] < o[1] + frame.height)
      return *it;
  }
  return std::nullopt;
}

// Runs every window in list order and repeats while any still has work pending, since one window's
// request may leave work for another already visited in this pass. True when all have settled,
// false when the pass limit was reached first.
bool route_desktop_requests(VirtualDesktop& desktop, const DisplayList& displays, double time) {
  for (int pass = 0; pass < kRoutingPasses; ++pass) {
    for (size_t i = 0; i < desktop.windows.size(); ++i) {
      const DesktopAnswer answer = desktop.windows[i]->run_requests(displays, time);
      if (answer.raise && desktop.windows[i]->is_visible()) raise_window(desktop, i);
      if (answer.activate && takes_focus(desktop, i)) activate(desktop, i);
    }
    if (repair_key(desktop)) drop_hidden_pointer_targets(desktop);
    if (std::none_of(desktop.windows.begin(), desktop.windows.end(),
                     [](const auto& window) { return window->has_pending(); }))
      return true;
  }
  std::fprintf(stderr,
               "oskel: windows still made requests of each other after %d passes at t = %.3f; "
               "the rest wait a frame\n",
               kRoutingPasses, time);
  return false;
}

kiv::Result<void> route_script_event(VirtualDesktop& desktop, const DisplayList& displays,
                                     ScriptedEvent scripted, double time,
                                     std::array<float, 2>& last_press) {
  const auto* input = std::get_if<WindowInput>(&scripted.event);
  const bool positionless = input && is_positionless(input->kind);
  // Resolved before the event's kind is looked at, so an element that isn't found fails the event
  // with no desktop state changed.
  const std::array<float, 2> point =
      KIV_TRY(resolve_point(desktop, scripted.target, positionless, last_press));

  if (const auto* focus = std::get_if<FocusEvent>(&scripted.event)) {
    set_desktop_focus(desktop, focus->focused);
    return {};
  }
  if (const auto* resize = std::get_if<ResizeEvent>(&scripted.event)) {
    // The key window, else the top one, as a drag on its corner would.
    const std::vector<size_t> order = key_then_stack(desktop, true);
    if (!order.empty()) desktop.windows[order.front()]->resize_by(resize->dw, resize->dh);
    return {};
  }
  if (std::holds_alternative<ReopenEvent>(scripted.event)) {
    route_reopen(desktop, displays, time);
    return {};
  }
  if (const auto* menu = std::get_if<MenuEvent>(&scripted.event)) {
    // Hidden windows are asked too; the first that runs the command ends the search, and an error
    // ends it at once.
    for (size_t index : key_then_stack(desktop, false)) {
      const kiv::Result<bool> ran = desktop.windows[index]->run_menu_command(menu->id);
      if (!ran)
        return with_prefix(kiv::Result<void>(std::unexpected(ran.error())), "script menu: ");
      if (*ran) break;
    }
    return {};
  }
  if (auto* popup = std::get_if<PopupAnswer>(&scripted.event)) {
    const size_t index = answer_target(desktop, &DesktopWindow::has_popup_menu);
    return with_prefix(desktop.windows[index]->answer_popup_menu(std::move(popup->item)),
                       "script pop-up menu: ");
  }
  if (auto* dialog = std::get_if<FileDialogAnswer>(&scripted.event)) {
    const size_t index = answer_target(desktop, &DesktopWindow::has_file_dialog);
    std::vector<std::string> paths;
    if (dialog->path) paths.push_back(std::move(*dialog->path));
    return with_prefix(desktop.windows[index]->answer_file_dialog(std::move(paths)),
                       "script file dialog: ");
  }
  if (const auto* shortcut = std::get_if<ShortcutEvent>(&scripted.event)) {
    for (size_t index : key_then_stack(desktop, false)) {
      auto handled = desktop.windows[index]->shortcut_pressed(shortcut->key, shortcut->modifiers);
      if (!handled)
        return kiv::fail(handled.error().kind, "script shortcut: " + handled.error().message);
      if (*handled) break;
    }
    return {};
  }
  if (const auto* drag = std::get_if<FileDragEvent>(&scripted.event)) {
    route_file_drag(desktop, *drag, point);
    return {};
  }
  WindowInput event = std::move(std::get<WindowInput>(scripted.event));
  if (event.kind == WindowInputKind::focus) {
    const auto* focus = std::get_if<input::WindowFocus>(&event.record.payload);
    // A focus record without its payload counts as gaining focus.
    set_desktop_focus(desktop, focus == nullptr || focus->focused);
    return {};
  }
  if (is_keyboard(event.kind)) {
    // Keyboard input that comes while no window has the focus is dropped, not kept for the next
    // one.
    if (desktop.key && desktop.focused)
      desktop.windows[*desktop.key]->input(std::move(event), 0, 0);
    return {};
  }
  route_pointer(desktop, std::move(event), point, last_press);
  return {};
}

// Entry i belongs to `windows[i]`; `route_reopen` relies on that when it indexes both.
std::vector<LifecycleFlags> collect_lifecycle_flags(
    const std::vector<std::unique_ptr<DesktopWindow>>& windows) {
  std::vector<LifecycleFlags> flags;
  flags.reserve(windows.size());
  for (const auto& window : windows) flags.push_back(window->lifecycle_flags());
  return flags;
}

}  // namespace oskel
