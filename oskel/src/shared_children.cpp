/*
 * Builds a reference-counted child list that records whether an element in it holds a focused
 * edit, so has_focused_edit can later read that flag instead of walking the list.
 */
#include <utility>
#include <vector>

#include "oskel/edit_binding.h"
#include "oskel/element.h"

namespace oskel {

bool has_focused_edit(const Element& element) {
  if (element.edit_binding && element.edit_binding->snapshot.focused) return true;
  if (element.shared_children && element.shared_children->focused_edit) return true;
  for (const Element& c : element.children)
    if (has_focused_edit(c)) return true;
  return false;
}

Rc<SharedChildren> make_shared_children(std::vector<Element> elements) {
  SharedChildren list;
  for (const Element& e : elements)
    if (has_focused_edit(e)) list.focused_edit = 1;
  // Moved only after the scan above, which still reads the elements.
  list.elements = std::move(elements);
  return make_rc<SharedChildren>(std::move(list));
}

}  // namespace oskel
