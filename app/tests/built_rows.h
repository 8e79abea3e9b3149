#pragma once
// The main window's tree as a test reads it: each virtual list's rows built
// from its row source, and each shared child list copied into the element's
// own children, so that rows and their parts are found by walking children.

#include "oskel/element.h"
#include "oskel/virtual_stack.h"

namespace kiv::testing {

inline oskel::Element with_rows_built(oskel::Element element) {
  if (element.shared_children) {
    std::vector<oskel::Element> children;
    for (const oskel::Element& child : *element.shared_children) children.push_back(child.clone());
    for (oskel::Element& child : element.children) children.push_back(std::move(child));
    element.children = std::move(children);
    element.shared_children.reset();
  }
  if (element.virtual_stack && element.virtual_stack->rows) {
    const oskel::VirtualRowSource& rows = *element.virtual_stack->rows;
    for (std::size_t i = 0; i < rows.count; ++i) element.children.push_back(rows.build(i));
  }
  for (oskel::Element& child : element.children) child = with_rows_built(std::move(child));
  return element;
}

}  // namespace kiv::testing
