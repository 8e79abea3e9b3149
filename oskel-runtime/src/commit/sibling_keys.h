#pragma once
// Sibling keys must be unique: two siblings with one key would get one path
// and one NodeId, and one layout node for two retained nodes. Before flatten
// the commit checks the whole tree, renames every later duplicate
// "{key}#dup{n}" and says so once per key on standard error:
//
//   oskel: duplicate key a under main/list; give siblings unique keys; the
//   later one is renamed a#dup1

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "oskel/element.h"

namespace oskel {

// Whether the keys among the elements of `a` followed by `b` are distinct:
// up to eight compared as texts, more by their sorted hashes in `scratch`,
// where two equal hashes count as a duplicate.
bool sibling_keys_unique(std::span<const Element> a, std::span<const Element> b,
                         std::vector<uint64_t>& scratch);
// Whether every element of the subtree has children (its shared list's,
// then its own) with distinct keys.
bool element_keys_unique(const Element& element, std::vector<uint64_t>& scratch);
// The same for a whole tree, with a scratch list of the thread's; calling
// it again from inside itself stops the program.
bool element_tree_keys_unique(const Element& root);

// Renames later duplicates among every element's children; returns whether
// it renamed any. A tree without duplicates is checked without allocating.
bool check_sibling_keys(Element& root);
// The same for a subtree that becomes child `index` of the node at
// `parent_path`, as a row built alone is; with a `sink` (the commit's
// warnings, kept by tooling) every warning goes there instead.
bool check_sibling_keys(Element& element, std::string_view parent_path, uint64_t index,
                        std::vector<std::string>* sink);

}  // namespace oskel
