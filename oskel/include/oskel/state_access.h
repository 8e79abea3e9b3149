#pragma once
// Typed application state behind type-erased references.
//
// The framework stores and calls handlers without knowing the window's state
// type; each call carries a StateAccess, and the typed wrapper made when the
// view registered the handler checks the state's identity before it lets the
// application's code near it. A handler wired to the wrong window stops the
// program with a named error instead of casting the wrong object.

#include <cstdint>
#include <string_view>
#include <utility>

#include "oskel-motion/stop.h"
#include "oskel/geometry.h"

namespace oskel {

// Unique per type for the life of the process: the address of a per-type tag
// (unique under the one-definition rule) and a hash of the type's name.
struct TypeIdent {
  uint64_t hi = 0, lo = 0;
  bool operator==(const TypeIdent&) const = default;
};

namespace detail {
template <class T>
inline constexpr char kTypeTag = 0;

constexpr uint64_t fnv1a(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

template <class T>
constexpr std::string_view type_name() {
  return __PRETTY_FUNCTION__;
}
}  // namespace detail

template <class T>
TypeIdent type_ident() {
  static const TypeIdent ident{reinterpret_cast<uintptr_t>(&detail::kTypeTag<T>),
                               detail::fnv1a(detail::type_name<T>())};
  return ident;
}

// A type-erased state reference and its interface table (the identity query).
struct StateRef {
  void* object = nullptr;
  TypeIdent (*identity)(const void* object) = nullptr;

  explicit operator bool() const { return object != nullptr; }
};

template <class S>
StateRef state_ref(S& state) {
  return {&state, [](const void*) { return type_ident<S>(); }};
}

// What a handler leaves its requests in. Pointer and key dispatch give it its
// fields; the element model only passes it through.
struct WindowRequests;
struct HandlerContext {
  WindowRequests* requests = nullptr;  // the dispatch's request record
  // Where the pointer is in the window, for pointer handlers whose event
  // carries it (motion, a secondary press); their Point argument is local to
  // the element.
  Point window_point{};
};
// The key event record of key dispatch.
struct KeyInput;

// Built fresh by the dispatcher for one call, on the stack, never kept.
struct StateAccess {
  StateRef primary;
  StateRef secondary;  // null when absent
  // Pointer position (two f32, element coordinates) for pointer handlers; the
  // key event record for key handlers.
  union EventWord {
    Point position;
    const KeyInput* key;
  } event{Point{}};
  HandlerContext* context = nullptr;
};

inline constexpr std::string_view kWrongStateType =
    "handler registered for a different state type than the app's";

// The S object inside the access, or the fatal wrong-state error. The order of
// the queries is fixed: primary, then (when it does not match) secondary, then
// the candidate once more.
template <class S>
S& resolve_state(const StateAccess& access) {
  const TypeIdent want = type_ident<S>();
  StateRef candidate = access.primary;
  if (!(candidate.identity(candidate.object) == want)) {
    if (!access.secondary) misuse_stop(kWrongStateType);
    candidate = access.secondary;
  }
  if (!(candidate.identity(candidate.object) == want)) misuse_stop(kWrongStateType);
  return *static_cast<S*>(candidate.object);
}

// A completion's state (the answer of a menu or a file dialog): the same two
// steps as a handler's, but neither state having the type is no fault — the
// window changed kind while the menu was open — and gives null.
template <class S>
S* completion_state(const StateAccess& access) {
  const TypeIdent want = type_ident<S>();
  if (access.primary && access.primary.identity(access.primary.object) == want)
    return static_cast<S*>(access.primary.object);
  if (access.secondary && access.secondary.identity(access.secondary.object) == want)
    return static_cast<S*>(access.secondary.object);
  return nullptr;
}

// Wraps `body(S&, answer..., requests)` as a completion. Without a state of
// type S it does not run; its captured values go with the wrapper.
template <class S, class F>
auto completion(F body) {
  return [body = std::move(body)](const StateAccess& access, auto&&... answer) mutable {
    if (S* state = completion_state<S>(access))
      body(*state, std::forward<decltype(answer)>(answer)...);
  };
}

}  // namespace oskel
