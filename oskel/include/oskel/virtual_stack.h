#pragma once
// What makes an element a virtual stack: a vertical list, the direct child
// of a scroll viewport, of which only the rows near the visible part become
// elements. Rows are its keyed children, or come from a row source that
// builds them on demand.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "oskel/callback.h"
#include "oskel/handlers.h"
#include "oskel/state_access.h"

namespace oskel {

struct Element;

// Told which rows [first, last) of a virtual list show in its viewport, in
// the frame after they changed. It runs where nothing can be asked of the
// window (no request record) and answers whether it took the report.
using VisibleRowsHandler = Callback<bool(const StateAccess&, size_t first, size_t last)>;

template <class S, class F>
VisibleRowsHandler on_visible_rows_state(F f) {
  return VisibleRowsHandler(
      [f = std::move(f)](const StateAccess& access, size_t first, size_t last) -> bool {
        return detail::taken_by(f, resolve_state<S>(access), first, last);
      });
}

// Rows built on demand: `key(i)` names row i and must stay the same while
// the row does; `build(i)` makes its element. A `version` that did not
// change tells the list its keys did not either.
//
// Rows are built after the view returns, so a builder that reads a state
// is handed the one the window chooses for its rows (`build_for_state`,
// used instead of `build` when set): the window's own, or, on a playground
// stage, the live state of the entry it shows.
struct VirtualRowSource {
  size_t count = 0;
  std::function<std::string(size_t)> key;
  std::function<Element(size_t)> build;
  std::function<Element(StateRef state, size_t)> build_for_state;
  std::optional<uint64_t> version;
};

// Row `index` of `source`, built for `state` when its builder takes one.
Element build_source_row(const VirtualRowSource& source, StateRef state, size_t index);

// A `build_for_state` over the typed state `S`; handed a state of another
// type, the program stops with the wrong-state error.
template <class S, class F>
std::function<Element(StateRef, size_t)> rows_of_state(F build) {
  return [build = std::move(build)](StateRef state, size_t index) {
    StateAccess access;
    access.primary = state;
    return build(resolve_state<S>(access), index);
  };
}

struct VirtualStackSpec {
  float estimated_row_height = 0;                // points, for rows not measured yet
  std::shared_ptr<const VirtualRowSource> rows;  // none: the children are the rows
  VisibleRowsHandler visible_rows;
  // A row (by key) the list brings into view, in the frame after this
  // names another row than the last commit's did.
  std::optional<std::string> reveal_row{};
};

}  // namespace oskel
