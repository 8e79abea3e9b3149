// The keys a window understands without any application handler: Tab moves
// focus, arrows and typed letters move inside focus groups, Space and Enter
// press, the context-menu key (or Shift+F10) opens the focused element's
// secondary action.

#include <algorithm>

#include "input/focus/field_focus.h"
#include "input/focus/modal_dismiss.h"
#include "input/held_actions.h"
#include "input/keys/key_steps.h"
#include "input/pointer/link_activation.h"
#include "kiv_unicode/case_mapping.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/select_all.h"
#include "oskel-runtime/selected_text.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

// Measured on the frame clock between two typed keys. A gap of exactly 1.0 still extends the typed
// text; only a longer one starts a new search.
constexpr double kTypeaheadPause = 1.0;

bool kind_is(const RetainedNode& node, std::initializer_list<std::string_view> kinds) {
  return std::find(kinds.begin(), kinds.end(), node.kind) != kinds.end();
}

// The pointer aims into the node's own props, so it lasts no longer than they do. An empty handler
// gives null, just as missing props do.
const EventHandler* press_handler(const RetainedNode& node) {
  return node.props && node.props->on_press ? &node.props->on_press : nullptr;
}

// Empty text counts as blank too, so typeahead never starts from a text key that carries no
// characters.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void focus_and_reveal(WindowRuntimeCore& runtime, uint32_t index, WindowRequests& requests) {
  // A copy, because the reveal request still needs the path after focus_element has had the whole
  // runtime to change.
  const std::string path = runtime.tree.nodes[index].path;
  focus_element(runtime, path, true);
  requests.reveals.push_back(RevealRequest{path, std::nullopt, 0, 0});
}

// Tab first steps through the links of focused text in link focus.
bool step_links(WindowRuntimeCore& runtime, bool back) {
  // False here means Tab has no link to step to, and tab_traversal then moves on to the next
  // element.
  if (!runtime.focus.focused_path || !runtime.keys.link_focus) return false;
  const auto index = node_by_key(runtime, *runtime.focus.focused_path);
  if (!index) return false;
  const uint32_t count = link_count(runtime.tree.nodes[*index]);
  KeyState& k = runtime.keys;
  if (count == 0) return false;
  if (back) {
    if (k.current_link == 0) return false;
    // The clamp handles a link index left over from text that has since lost links: with
    // current_link 5 and count 3, min gives 3 and the step lands on link 2, the last one.
    k.current_link = std::min(k.current_link, count) - 1;
  } else {
    if (k.current_link + 1 >= count) return false;
    k.current_link += 1;
  }
  return true;
}

bool tab_traversal(WindowRuntimeCore& runtime, const KeyInput& key, WindowRequests& requests) {
  const bool back = key.modifiers.shift;
  if (step_links(runtime, back)) return true;
  const std::vector<uint32_t> order = focus_order(runtime);
  // With nothing to focus, an open modal scope still takes the key, so Tab does not reach the
  // steps that follow. Without a scope the key stays free.
  if (order.empty()) return runtime.focus.modal_scope_start.has_value();
  // The starting point when focus is missing or not in the order: Shift+Tab enters at the last
  // element and Tab at the first.
  size_t next = back ? order.size() - 1 : 0;
  if (runtime.focus.focused_path) {
    auto at = std::find_if(order.begin(), order.end(), [&](uint32_t i) {
      return runtime.tree.nodes[i].path == *runtime.focus.focused_path;
    });
    if (at != order.end()) {
      const size_t p = static_cast<size_t>(at - order.begin());
      // Adding the size before subtracting keeps the unsigned index from wrapping below zero: at p
      // = 0 of 4, going back gives (0 + 4 - 1) % 4 = 3.
      next = back ? (p + order.size() - 1) % order.size() : (p + 1) % order.size();
    }
  }
  focus_and_reveal(runtime, order[next], requests);
  // Text with links is entered at its first link, or its last going back.
  const uint32_t links = link_count(runtime.tree.nodes[order[next]]);
  // Both link fields are written on each move to an element, so a stop without links also clears
  // the position left by the previous text.
  runtime.keys.link_focus = links > 0;
  runtime.keys.current_link = back && links > 0 ? links - 1 : 0;
  return true;
}

std::string label_of(const RetainedNode& node) {
  // A member without a name gets an empty label, which no typed text can match. Labels are lowered
  // like the typed buffer, so the comparison ignores case.
  if (!node.callbacks || !node.callbacks->name) return {};
  return kiv::unicode::to_lower(*node.callbacks->name);
}

// The member whose label starts with what was typed: one repeated
// character cycles from the member after the current one.
std::optional<size_t> typeahead_match(WindowRuntimeCore& runtime,
                                      const std::vector<uint32_t>& members, size_t p,
                                      std::string_view typed) {
  KeyState& k = runtime.keys;
  const double now = frame_clock_now(runtime);
  if (now - k.typeahead_at > kTypeaheadPause) k.typeahead.clear();
  k.typeahead_at = now;
  // The buffer grows across calls and lives in the key state, so "s" then "e" within the pause
  // searches for "se".
  k.typeahead += kiv::unicode::to_lower(typed);
  const size_t n = members.size();
  if (n == 0) return std::nullopt;
  std::string_view buffer = k.typeahead;
  // Reads the first byte without a check and so relies on group_keys, which passes only text that
  // is not blank.
  const auto lead = static_cast<unsigned char>(buffer[0]);
  // The UTF-8 length of the first character, from its lead byte: "é" starts with 0xC3, which is
  // below 0xE0, so it takes 2 bytes. The minimum keeps a cut-off sequence inside the buffer.
  const size_t first_len = std::min<size_t>(buffer.size(), lead < 0x80   ? 1
                                                           : lead < 0xE0 ? 2
                                                           : lead < 0xF0 ? 3
                                                                         : 4);
  const std::string_view first = buffer.substr(0, first_len);
  bool repeated = true;
  // Compares the buffer in pieces as long as the first character: "ss" is a repeat and cycles on
  // "s" alone, while "se" is searched as a whole.
  for (size_t i = 0; i < buffer.size(); i += first_len)
    if (buffer.substr(i, first_len) != first) repeated = false;
  if (repeated) {
    // Runs to n inclusive so that the current member is tried last: with n = 3 and p = 1 the order
    // is 2, 0, 1.
    for (size_t step = 1; step <= n; ++step) {
      const size_t m = (p + step) % n;
      if (label_of(runtime.tree.nodes[members[m]]).starts_with(first)) return m;
    }
    return std::nullopt;
  }
  // A longer text is searched from the top and not from the current member, so focus can stay
  // where it is while the word is being typed.
  for (size_t m = 0; m < n; ++m)
    if (label_of(runtime.tree.nodes[members[m]]).starts_with(buffer)) return m;
  return std::nullopt;
}

// Arrows, Home, End and typed letters inside a focus group.
bool group_keys(WindowRuntimeCore& runtime, uint32_t focused, uint32_t group, const KeyInput& key,
                bool repeat, bool focus_was_visible, WindowRequests& requests) {
  const RetainedNode& g = runtime.tree.nodes[group];
  // In these kinds Left and Right get no direction, so the function returns false for them and
  // later steps may use them.
  const bool vertical = kind_is(g, {"menu", "list", "tree", "listbox"});
  const KeyKind kind = key.value.kind;
  int direction = 0;
  if (kind == KeyKind::up || (!vertical && kind == KeyKind::left)) direction = -1;
  if (kind == KeyKind::down || (!vertical && kind == KeyKind::right)) direction = 1;
  const std::vector<uint32_t> members = focus_group_members(runtime, group);
  const auto at = std::find(members.begin(), members.end(), focused);
  if (at == members.end() || members.empty()) return false;
  const size_t p = static_cast<size_t>(at - members.begin());
  const size_t n = members.size();
  std::optional<size_t> chosen;
  if (kind == KeyKind::home || kind == KeyKind::end || direction != 0) {
    // A move by key ends the search, so the next letter starts a new one even within the pause.
    runtime.keys.typeahead.clear();
    // Lists, trees and grids stop at their ends while other groups wrap: from the last of 3
    // members, Down stays at 2 in a list and goes to 0 in a menu. For focus that arrived unseen on
    // a value member, Down stays put, and Up goes to the last member unless the focused one is the
    // group default.
    if (kind == KeyKind::home)
      chosen = 0;
    else if (kind == KeyKind::end)
      chosen = n - 1;
    else if (const RetainedNode& at_p = runtime.tree.nodes[focused];
             at_p.callbacks && at_p.callbacks->focus_value && !focus_was_visible &&
             !runtime.focus.pointer_focus)
      // Focus that arrived unseen on a value member: the first arrow only
      // settles on the group's chosen member.
      chosen = direction > 0 || at_p.callbacks->focus_flags.group_default ? p : n - 1;
    else if (kind_is(g, {"list", "tree", "grid"}))
      chosen = direction < 0 ? (p == 0 ? 0 : p - 1) : std::min(p + 1, n - 1);
    else
      chosen = direction < 0 ? (p + n - 1) % n : (p + 1) % n;
  } else if (kind == KeyKind::text && kind_is(g, {"menu", "list", "tree", "listbox", "tablist"}) &&
             !is_blank(key.value.text.reveal())) {
    chosen = typeahead_match(runtime, members, p, key.value.text.reveal());
  }
  // Only a key without a target is passed on. Down at the end of a list chooses the same member
  // again and still counts as taken.
  if (!chosen) return false;
  const uint32_t m = members[*chosen];
  focus_and_reveal(runtime, m, requests);
  const RetainedNode& member = runtime.tree.nodes[m];
  const bool follows = (g.callbacks && g.callbacks->focus_flags.group_follows_default) ||
                       (member.callbacks && member.callbacks->focus_flags.follow_focus);
  // The press follows the focus move, so the handler already finds the new member focused.
  // Auto-repeat moves focus without pressing, so a held arrow does not fire the handlers of the
  // members it passes.
  if ((kind_is(member, {"tab", "radio"}) || follows) && !repeat)
    if (const EventHandler* press = press_handler(member))
      call_press_handler(runtime, *press, {}, requests);
  return true;
}

}  // namespace

// This also decides about Enter: an element for which it is true keeps Enter for its own press,
// and the default button does not get it.
bool owns_arrow_keys(const WindowRuntimeCore& runtime, uint32_t index) {
  if (current_link_of(runtime, index)) return true;
  // A value control takes the arrows for its value.
  if (const auto& cb = runtime.tree.nodes[index].callbacks; cb && (cb->focus_value || cb->on_step))
    return true;
  const auto group = focus_group_of(runtime.tree.nodes, index);
  return group && is_composite_kind(runtime.tree.nodes, *group);
}

namespace {

// Where the element shows its bottom-left corner, in window points: on its
// painted rectangle while the last paint drew it with any size (it may be
// moving or scaled), else on its layout box.
Point bottom_left_corner(const WindowRuntimeCore& runtime, uint32_t index) {
  const PaintFrame& paint = runtime.paint;
  if (index < paint.painted.size() && paint.painted[index] && index < paint.rects.size()) {
    const Vec4& r = paint.rects[index];
    if (r.z > 0 || r.w > 0) {
      const float s = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
      // Paint rectangles hold origin and size in device pixels. At scale 2, a rectangle at (20,
      // 40) sized 100 by 60 has its corner at (10, 50).
      return {r.x / s, (r.y + r.w) / s};
    }
  }
  const RetainedNode& node = runtime.tree.nodes[index];
  return {node.window_rect[0], node.window_rect[3]};
}

// The context-menu key: the secondary action of the focused element or its
// nearest ancestor that has one, anchored at the element's bottom-left.
bool context_menu_key(WindowRuntimeCore& runtime, uint32_t focused, WindowRequests& requests) {
  const RetainedNode& node = runtime.tree.nodes[focused];
  // The current link's own secondary action opens under its first piece.
  if (const auto link = current_link_of(runtime, focused); link && node.text->on_link_secondary) {
    for (const LinkRegion& region : runtime.paint.link_regions) {
      if (region.node_id != node.node_id || region.link != *link) continue;
      const Point at{region.rect[0], region.rect[3]};
      // If the link does not take the key, the search ends at this first piece and goes on with
      // the element and its ancestors.
      if (activate_link_secondary(runtime, node.path, *link, at, requests)) return true;
      break;
    }
  }
  // Computed once for the focused element, so the anchor stays there even when an ancestor's
  // handler runs.
  const Point anchor = bottom_left_corner(runtime, focused);
  for (std::optional<uint32_t> i = focused; i; i = runtime.tree.nodes[*i].parent) {
    // An index beyond the mask counts as outside the scope, so the walk never reaches an ancestor
    // behind an open modal.
    if (runtime.focus.modal_scope_start &&
        (*i >= runtime.focus.modal_scope_mask.size() || !runtime.focus.modal_scope_mask[*i]))
      return false;
    const RetainedNode& target = runtime.tree.nodes[*i];
    // A disabled element takes the key for neither itself nor what holds it.
    if (target.inert) return false;
    if (!target.props || !target.props->on_secondary_press) continue;
    // The handler gets the anchor twice: as a point local to the element that owns it, and in
    // window points through the context.
    const auto at = pointer_local_position(runtime, *i, anchor.x, anchor.y);
    const Point local{at[0], at[1]};
    trace_input_format(runtime.hub.trace, "secondary press {}", target.path);
    EventHandler handler = target.props->on_secondary_press;
    call_press_handler(runtime, handler, local, requests, anchor);
    return true;
  }
  return false;
}

// A value control's keys; none when the key is not one of them (or the
// element is no value control), false when it ends the built-in commands.
std::optional<bool> value_step(WindowRuntimeCore& runtime, const RetainedNode& node, KeyKind kind,
                               WindowRequests& requests) {
  if (!node.callbacks || !node.callbacks->on_step) return std::nullopt;
  int32_t step = 0;
  switch (kind) {
    case KeyKind::left:
    case KeyKind::down:
      step = -1;
      break;
    case KeyKind::right:
    case KeyKind::up:
      step = 1;
      break;
    case KeyKind::page_up:
      step = 10;
      break;
    case KeyKind::page_down:
      step = -10;
      break;
    case KeyKind::home:
    case KeyKind::end: {
      // False rather than none: the caller stops here, so Home and End on a value control do not
      // move focus within its group.
      if (!node.callbacks->on_home_end) return false;
      EndHandler held = node.callbacks->on_home_end;
      HandlerContext cx{&requests, {}};
      StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
      held(access, cx, kind == KeyKind::end);
      return true;
    }
    default:
      return std::nullopt;
  }
  // Repeats are not filtered, so a held arrow keeps stepping. The handler gets a signed count,
  // such as -10 for Page Down, and the key counts as taken whatever it does.
  StepHandler held = node.callbacks->on_step;
  HandlerContext cx{&requests, {}};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  held(access, cx, step);
  return true;
}

}  // namespace

bool call_key_handler(WindowRuntimeCore& runtime, const KeyHandler& handler, const KeyInput& key,
                      WindowRequests& requests) {
  KeyHandler held = handler;  // the handler may replace its own slot
  HandlerContext cx{&requests, {}};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  // Points at the caller's key, so it is valid only while the handler runs.
  access.event.key = &key;
  return held(access, key);
}

bool call_press_handler(WindowRuntimeCore& runtime, const EventHandler& handler, Point point,
                        WindowRequests& requests, Point window_point) {
  // Callers pass references into the node's props, so the copy keeps the handler alive if it
  // causes those props to be replaced.
  EventHandler held = handler;
  HandlerContext cx{&requests, window_point};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {point}, &cx};
  return held(access, cx, point);
}

// Focus may still be recorded when this returns none: the path can name a node that is gone or can
// no longer take focus.
std::optional<uint32_t> focused_focusable(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return std::nullopt;
  const auto index = live_node_by_path(runtime, *runtime.focus.focused_path);
  if (!index || !node_is_focusable(runtime.tree.nodes[*index]) || !node_can_focus(runtime, *index))
    return std::nullopt;
  return index;
}

bool activate_default(WindowRuntimeCore& runtime, WindowRequests& requests) {
  // Counts down to index 0 without unsigned underflow, so of several usable defaults the last one
  // in the tree wins.
  for (uint32_t i = static_cast<uint32_t>(runtime.tree.nodes.size()); i-- > 0;) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!node.callbacks || !node.callbacks->focus_flags.is_default) continue;
    const EventHandler* press = press_handler(node);
    if (!press || !node_can_focus(runtime, i)) continue;
    // A repeat is taken without pressing, so holding Enter fires the default once. The flag must
    // be set beforehand, as handle_key_input does.
    if (requests.key_repeat) return true;
    trace_input_format(runtime.hub.trace, "default {}", node.path);
    call_press_handler(runtime, *press, {}, requests);
    return true;
  }
  return false;
}

// The order matters: Tab and Escape work without a focused element, and a value control gets its
// keys before its group. focus_was_visible is the state from before handle_key_input turned the
// focus ring on for this key.
bool key_commands_before_edit(WindowRuntimeCore& runtime, const KeyInput& key, bool repeat,
                              bool focus_was_visible, WindowRequests& requests) {
  const KeyKind kind = key.value.kind;
  if (kind == KeyKind::tab) return tab_traversal(runtime, key, requests);
  if (kind == KeyKind::escape && dismiss_modal_scope(runtime, repeat, requests)) return true;
  const auto focused = focused_focusable(runtime);
  if (!focused) return false;
  // Shifted letters go on to typeahead, while Shift+Space and shifted arrows end here. Shift+Tab
  // was handled above.
  if (key.modifiers.shift && (kind != KeyKind::text || is_blank(key.value.text.reveal())))
    return false;
  const RetainedNode& node = runtime.tree.nodes[*focused];
  if (const auto stepped = value_step(runtime, node, kind, requests)) return *stepped;
  // Editable elements leave the key to text_field_edit, which handle_key_input calls next.
  if (node.edit_binding) return false;
  if (const auto group = focus_group_of(runtime.tree.nodes, *focused))
    if (group_keys(runtime, *focused, *group, key, repeat, focus_was_visible, requests))
      return true;
  if (node.kind == "combobox" && (kind == KeyKind::up || kind == KeyKind::down)) {
    // The repeat is taken but does not press again, so a held arrow does not call the combobox's
    // handler over and over.
    if (!repeat)
      if (const EventHandler* press = press_handler(node))
        call_press_handler(runtime, *press, {}, requests);
    return true;
  }
  // Of the keys that press, Space presses any element and Enter those that
  // keep it from the default button; Escape never activates.
  const bool space = is_press_key(key.value) && kind == KeyKind::text;
  const bool enter = kind == KeyKind::enter && owns_arrow_keys(runtime, *focused);
  if (!space && !enter) return false;
  // The first key on a value control that focus reached unseen only shows
  // the focus.
  if (node.callbacks && node.callbacks->focus_value && !focus_was_visible &&
      !runtime.focus.pointer_focus) {
    runtime.focus.focus_visible = false;
    return true;
  }
  if (repeat) return true;
  if (activate_focused_link(runtime, *focused, requests)) return true;
  if (const EventHandler* press = press_handler(node))
    call_press_handler(runtime, *press, {}, requests);
  // Taken even when the element has no press handler, so Space on a focused element does not go on
  // to later steps.
  return true;
}

// Outside text fields Control+A selects all selectable text and Control+C
// copies the selection.
static bool selection_key(WindowRuntimeCore& runtime, const KeyInput& key, bool repeat,
                          WindowRequests& requests) {
  const KeyModifiers& m = key.modifiers;
  if (repeat || key.value.kind != KeyKind::command || !m.cmd || m.alt || m.shift ||
      (m.ctrl && m.logo))
    return false;
  // A focused text field selects and copies its own text.
  if (focused_field_binding(runtime)) return false;
  if (key.value.character == U'a') return select_all(runtime);
  if (key.value.character != U'c') return false;
  auto copied = copy_selection_text(runtime);
  // With nothing to copy the key is passed on and the clipboard stays as it was.
  if (!copied) return false;
  runtime.selection.last_copy_truncated = copied->truncated;
  // The trace names only the row or path where the selection is anchored, never the copied text.
  if (runtime.hub.trace.active()) {
    const SelectionState& state = runtime.selection.state;
    const std::string key_text =
        state.anchor_row ? state.anchor_row->row_key : state.anchor_path.value_or(std::string());
    trace_input_format(runtime.hub.trace, "copy {}", key_text);
  }
  requests.clipboard_write =
      ClipboardContent{kiv::SecretString(std::move(copied->text)), std::nullopt, std::nullopt};
  return true;
}

bool key_commands_after_edit(WindowRuntimeCore& runtime, const KeyInput& key, bool repeat,
                             WindowRequests& requests) {
  if (selection_key(runtime, key, repeat, requests)) return true;
  const KeyModifiers& m = key.modifiers;
  const bool menu_key =
      (key.value.kind == KeyKind::context_menu && !m.logo) ||
      (key.value.kind == KeyKind::function && key.value.number == 10 && m.shift && !m.logo);
  // When neither the focused element nor an ancestor takes it, the key goes on to the scrolling
  // step.
  if (menu_key && !m.cmd && !m.alt && !m.ctrl && !repeat) {
    if (const auto focused = focused_focusable(runtime))
      if (context_menu_key(runtime, *focused, requests)) return true;
  }
  if (page_key_scroll(runtime, key)) return true;
  // Comes last, so a plain Escape reaches the playground only after modal dismissal and the other
  // handlers have declined it.
  if (key.value.kind == KeyKind::escape && !m.cmd && !m.alt && !m.ctrl && !m.shift &&
      runtime.tooling.playground_escape)
    return runtime.tooling.playground_escape();
  return false;
}

}  // namespace oskel
