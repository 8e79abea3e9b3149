#pragma once
// The kinds of wrapped callables elements carry, and the typed wrappers that
// turn a handler written against a state type S into one the framework can
// store. A wrapper resolves the state, calls the application's handler with the
// remaining arguments and returns its result; it adds nothing else.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "oskel/callback.h"
#include "oskel/state_access.h"

namespace oskel {

struct EditModel;
struct KeySignal;
struct TextSelection;

// Pointer and hover slots. The flag says whether the handler took the event.
using EventHandler = Callback<bool(const StateAccess&, HandlerContext&, Point)>;
// Key and edit slots.
using KeyHandler = Callback<bool(const StateAccess&, const KeyInput&)>;
// A text box's way to the EditModel it edits.
using EditAccessor = Callback<EditModel&(const StateAccess&)>;
// A text box's submit and change notifications.
using EditNotify = Callback<void(const StateAccess&, HandlerContext&)>;
// What a paste brings: the clipboard's text (possibly empty), its HTML when
// it had some, the file paths it listed, and its image as PNG file bytes.
struct PastedContent {
  std::string_view text;
  const std::string* html = nullptr;
  std::span<const std::string> files;
  std::shared_ptr<const std::vector<std::uint8_t>> image;
};
// A paste offered to a text box before it edits, or to the window's root;
// true takes it.
using PasteHandler = Callback<bool(const StateAccess&, HandlerContext&, const PastedContent&)>;
// A value control's keys: a step (-10, -1, +1, +10) and a jump to an end
// (true: the end, false: the start).
using StepHandler = Callback<void(const StateAccess&, HandlerContext&, int32_t)>;
using EndHandler = Callback<void(const StateAccess&, HandlerContext&, bool)>;
// A link in a text activated by a click or from the keyboard: its target;
// a secondary activation also gets the window point it was asked at. The
// flag says whether the handler took the activation.
using LinkHandler = Callback<bool(const StateAccess&, HandlerContext&, std::string_view target)>;
using LinkSecondaryHandler =
    Callback<bool(const StateAccess&, HandlerContext&, std::string_view target, Point at)>;
// The raw key signal (modifier changes, presses and releases, a cleared
// keyboard) offered to the focused element first; true keeps modifier keys
// it took from reaching key handlers as modifier-key presses.
using KeySignalHandler = Callback<bool(const StateAccess&, HandlerContext&, KeySignal)>;
// What an element hears of its own layout and paint: a rectangle (x, y,
// width, height) or four values the paint phase read back. The quiet kinds
// run where a handler cannot ask anything of the window: they get no
// request record.
using ReadBackHandler =
    Callback<void(const StateAccess&, HandlerContext&, const std::array<float, 4>&)>;
using QuietReadBackHandler = Callback<void(const StateAccess&, const std::array<float, 4>&)>;
// A scroll viewport's state that changed (at its end; moved away from it).
using StateFlagHandler = Callback<void(const StateAccess&, bool)>;
// An element's share of the window's text selection changed: the whole
// selection while it reaches into the element (none once it no longer does),
// and whether a drag is still selecting. True: the state changed.
struct SelectionChangeFields {
  std::shared_ptr<const TextSelection> selection;
  bool non_empty = false;
  bool drag_selecting = false;
};
using SelectionHandler =
    Callback<bool(const StateAccess&, HandlerContext&, const SelectionChangeFields&)>;
// A value the framework takes over (a drag-out payload, for example).
template <class V>
using ValueProvider = Callback<V(const StateAccess&)>;

namespace detail {
// Most handlers have nothing to say about taking what they were given: one
// that returns nothing has taken it.
template <class F, class... A>
bool taken_by(const F& f, A&&... args) {
  if constexpr (std::is_void_v<std::invoke_result_t<const F&, A...>>) {
    f(std::forward<A>(args)...);
    return true;
  } else {
    return f(std::forward<A>(args)...);
  }
}
}  // namespace detail

// Application event handlers are written as f(S&, HandlerContext&, Point).
template <class S, class F>
EventHandler on_state(F f) {
  return EventHandler(
      [f = std::move(f)](const StateAccess& access, HandlerContext& cx, Point position) -> bool {
        return detail::taken_by(f, resolve_state<S>(access), cx, position);
      });
}

template <class S, class F>
KeyHandler on_key_state(F f) {
  return KeyHandler([f = std::move(f)](const StateAccess& access, const KeyInput& key) -> bool {
    return f(resolve_state<S>(access), key);
  });
}

template <class S, class F>
EditAccessor edit_accessor(F f) {
  return EditAccessor([f = std::move(f)](const StateAccess& access) -> EditModel& {
    return f(resolve_state<S>(access));
  });
}

template <class S, class F>
EditNotify edit_notify(F f) {
  return EditNotify([f = std::move(f)](const StateAccess& access, HandlerContext& cx) {
    f(resolve_state<S>(access), cx);
  });
}

template <class S, class F>
PasteHandler paste_handler(F f) {
  return PasteHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx,
                                         const PastedContent& content) -> bool {
    return f(resolve_state<S>(access), cx, content);
  });
}

template <class S, class F>
StepHandler step_handler(F f) {
  return StepHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx,
                                        int32_t step) { f(resolve_state<S>(access), cx, step); });
}

template <class S, class F>
EndHandler end_handler(F f) {
  return EndHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx, bool to_end) {
    f(resolve_state<S>(access), cx, to_end);
  });
}

template <class S, class F>
LinkHandler link_handler(F f) {
  return LinkHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx,
                                        std::string_view target) -> bool {
    return detail::taken_by(f, resolve_state<S>(access), cx, target);
  });
}

template <class S, class F>
LinkSecondaryHandler link_secondary_handler(F f) {
  return LinkSecondaryHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx,
                                                 std::string_view target, Point at) -> bool {
    return detail::taken_by(f, resolve_state<S>(access), cx, target, at);
  });
}

template <class S, class V, class F>
ValueProvider<V> value_provider(F f) {
  return ValueProvider<V>(
      [f = std::move(f)](const StateAccess& access) -> V { return f(resolve_state<S>(access)); });
}

template <class S, class F>
ReadBackHandler read_back_handler(F f) {
  return ReadBackHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx,
                                            const std::array<float, 4>& values) {
    f(resolve_state<S>(access), cx, values);
  });
}

template <class S, class F>
QuietReadBackHandler quiet_read_back_handler(F f) {
  return QuietReadBackHandler(
      [f = std::move(f)](const StateAccess& access, const std::array<float, 4>& values) {
        f(resolve_state<S>(access), values);
      });
}

template <class S, class F>
SelectionHandler selection_handler(F f) {
  return SelectionHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx,
                                             const SelectionChangeFields& fields) -> bool {
    return f(resolve_state<S>(access), cx, fields);
  });
}

template <class S, class F>
StateFlagHandler state_flag_handler(F f) {
  return StateFlagHandler([f = std::move(f)](const StateAccess& access, bool state) {
    f(resolve_state<S>(access), state);
  });
}

}  // namespace oskel
