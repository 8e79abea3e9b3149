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
struct VirtualRowSource {
  size_t count = 0;
  std::function<std::string(size_t)> key;
  std::function<Element(size_t)> build;
  std::optional<uint64_t> version;
};

struct VirtualStackSpec {
  float estimated_row_height = 0;                // points, for rows not measured yet
  std::shared_ptr<const VirtualRowSource> rows;  // none: the children are the rows
  VisibleRowsHandler visible_rows;
  // A row (by key) the list brings into view, in the frame after this
  // names another row than the last commit's did.
  std::optional<std::string> reveal_row{};
};

}  // namespace oskel
