#pragma once
// Sibling keys must be unique: two siblings with one key would get one path
// and one NodeId, and one layout node for two retained nodes. Before flatten
// the commit checks the whole tree, renames every later duplicate
// "{key}#dup{n}" and says so once per key on standard error:
//
//   oskel: duplicate key a under main/list; give siblings unique keys; the
//   later one is renamed a#dup1

#include <cstdint>
#include <string_view>

#include "oskel/element.h"

namespace oskel {

// Renames later duplicates among every element's children; returns whether
// it renamed any. A tree without duplicates is checked without allocating.
bool check_sibling_keys(Element& root);
// The same for a subtree that becomes child `index` of the node at
// `parent_path`, as a row built alone is.
bool check_sibling_keys(Element& element, std::string_view parent_path, uint64_t index);

}  // namespace oskel
