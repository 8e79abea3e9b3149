#pragma once
// The YAML reader: libyaml's event parser under our value tree.

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "yaml/node.h"

namespace kiv::yaml {

// Collections nested deeper than this make the text unreadable, so that no
// hand-made file can exhaust the stack of the code that walks the tree.
inline constexpr int kMaxDepth = 128;
// Aliases are expanded into copies; past this many copied nodes the text is
// refused (a few nested aliases can otherwise describe billions of nodes).
inline constexpr std::size_t kMaxAliasNodes = 100'000;

// Reads a YAML stream of UTF-8 text into one node per document (an empty
// stream or one holding only comments has none). Fails with
// ErrorKind::parse and a message that begins "line N, column M: " for a
// syntax error, a duplicate key in any mapping at any depth, an alias to an
// unknown anchor, nesting past kMaxDepth or alias copies past kMaxAliasNodes.
// Keys are duplicates when they are equal as values (see Node's ==), so
// `1` and `+1` clash while `1` and `'1'` do not.
Result<std::vector<Node>> parse_documents(std::string_view text);

}  // namespace kiv::yaml
