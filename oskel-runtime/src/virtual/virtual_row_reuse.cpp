#include "virtual/virtual_row_reuse.h"

#include <utility>

#include "oskel/memo.h"
#include "oskel/virtual_stack.h"
#include "virtual/realize_rows.h"

namespace oskel {
namespace {

// A field's binding carries the model as it was when the row was built, and
// a nested list chooses its own rows: such rows are never taken again.
bool must_build_again(const Element& e) {
  if (e.edit_binding || e.virtual_stack || e.subtree_flag) return true;
  if (e.shared_children) {
    for (const Element& c : *e.shared_children)
      if (must_build_again(c)) return true;
  }
  for (const Element& c : e.children)
    if (must_build_again(c)) return true;
  return false;
}

}  // namespace

Element realise_source_row(const VirtualRowSource& source, VirtualListState& state,
                           const std::string& list_path,
                           std::unordered_map<std::string, MountedRow>& previous, size_t index,
                           bool reuse, std::vector<std::string>* warnings) {
  const std::string& key = state.keys[index];
  if (reuse) {
    if (auto at = previous.find(key); at != previous.end() && at->second.index == index) {
      Element copy = at->second.element.clone();
      state.mounted_rows.insert_or_assign(key, std::move(at->second));
      previous.erase(at);
      return copy;
    }
  }
  Element row = build_virtual_row(source, state, list_path, index, warnings);
  if (must_build_again(row)) return row;
  Element form = memo_shared_form(std::move(row));
  Element copy = form.clone();
  state.mounted_rows.insert_or_assign(key, MountedRow{index, std::move(form)});
  return copy;
}

}  // namespace oskel
