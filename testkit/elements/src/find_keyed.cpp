/*
 * Searches an element tree recursively, testing an element before its children, and returns the
 * first match as a pointer into that tree, valid only while the tree lives unchanged.
 */
#include "testkit_elements/find_keyed.h"

namespace kiv::testkit {

const oskel::Element* find_keyed(const oskel::Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  if (const auto* shared = element.shared_children.get())
    for (const oskel::Element& child : *shared)
      if (const oskel::Element* found = find_keyed(child, key)) return found;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = find_keyed(child, key)) return found;
  return nullptr;
}

}  // namespace kiv::testkit
