/*
 * Works out cursor and selection changes for a list from the ids now visible, without keeping
 * state of its own. Keyboard moves go through step_cursor and, when extending, select_range, which
 * range clicks share. repair_cursor finds a new place for the cursor after the visible list has
 * changed.
 */
#include "kiv-core/list_selection.h"

#include <algorithm>

namespace kiv::core {
namespace {

std::optional<std::size_t> position(VisibleIds ids, const std::string& id) {
  auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(found - ids.begin());
}

bool contains(VisibleIds ids, const std::string& id) {
  return position(ids, id).has_value();
}

}  // namespace

std::optional<std::string> step_cursor(VisibleIds visible, const std::optional<std::string>& cursor,
                                       int step) {
  if (visible.empty()) return std::nullopt;
  // With no cursor yet, a step down enters at the top and any other step at the bottom.
  if (!cursor) return step >= 1 ? visible.front() : visible.back();
  auto at = position(visible, *cursor);
  if (!at) return visible.front();
  long long target = static_cast<long long>(*at) + step;
  // A step past either end leaves the cursor where it is: no wrapping, and no shortening of a
  // larger step.
  if (target < 0 || target >= static_cast<long long>(visible.size())) return cursor;
  return visible[static_cast<std::size_t>(target)];
}

std::vector<std::string> select_range(VisibleIds visible, const std::optional<std::string>& anchor,
                                      const std::string& cursor) {
  auto end = position(visible, cursor);
  auto start = anchor ? position(visible, *anchor) : std::nullopt;
  // If either end is not visible there is no range to span, so only the cursor's id is selected.
  if (!end || !start) return {cursor};
  auto [low, high] = std::minmax(*start, *end);
  // Both ends are included, in list order: in a, b, c, d, anchor c and cursor a select a, b, c.
  return {visible.begin() + low, visible.begin() + high + 1};
}

ListSelection move_selection(VisibleIds visible, const ListSelection& state, int step,
                             bool extend) {
  std::optional<std::string> cursor = step_cursor(visible, state.cursor, step);
  // A cursor that did not move changes nothing, so pressing on at the end of the list keeps both
  // selection and anchor.
  if (!cursor || cursor == state.cursor) return state;
  // A plain move keeps the selected ids but drops the anchor, so the next extending move starts
  // from the cursor.
  if (!extend) return ListSelection{state.selected, std::nullopt, std::move(cursor)};
  // Falls back to the cursor's position before the move, so the first extending step selects both
  // the row left and the row reached.
  std::string anchor = state.anchor ? *state.anchor : state.cursor ? *state.cursor : *cursor;
  std::vector<std::string> selected = select_range(visible, anchor, *cursor);
  return ListSelection{std::move(selected), std::move(anchor), std::move(cursor)};
}

std::pair<std::string, std::vector<std::string>> select_click(
    VisibleIds visible, const std::optional<std::string>& anchor,
    const std::vector<std::string>& selected, const std::string& clicked, bool toggle, bool range) {
  // Toggle wins when both flags are set. In each case the clicked id is returned first, whether or
  // not it ends up selected.
  if (toggle) {
    std::vector<std::string> next = selected;
    if (contains(selected, clicked)) {
      std::erase(next, clicked);
    } else {
      next.push_back(clicked);
    }
    return {clicked, next};
  }
  if (range) {
    std::string start = anchor ? *anchor : !selected.empty() ? selected.front() : clicked;
    return {clicked, select_range(visible, start, clicked)};
  }
  return {clicked, {}};
}

std::optional<std::string> repair_cursor(VisibleIds before, VisibleIds after,
                                         const std::optional<std::string>& cursor) {
  if (!cursor) return std::nullopt;
  if (contains(after, *cursor)) return cursor;
  auto at = position(before, *cursor);
  // A cursor unknown to the old list has no neighbours to search from, so it is kept as it is.
  if (!at) return cursor;
  // Looks for the nearest survivor below first, then above: with a, b, c, d before, a, d after and
  // the cursor on b, the result is d.
  for (std::size_t i = *at + 1; i < before.size(); ++i)
    if (contains(after, before[i])) return before[i];
  for (std::size_t i = *at; i-- > 0;)
    if (contains(after, before[i])) return before[i];
  return std::nullopt;
}

}  // namespace kiv::core
