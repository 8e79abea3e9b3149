#pragma once
// The scrolling list the virtual-row tests stand their rows in: a growing
// column "list" alone in the 300 × 400 scrolling viewport "view" of a filling
// "root", so that its rows are found at "root/view/list/<key>".

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "oskel/constructors.h"
#include "oskel/virtual_stack.h"

namespace oskel::test {

// The column the rows stack in: full width, growing as its rows settle.
inline Element growing_list() {
  return Element().key("list").column().fill_width().growth(GrowthSpec{});
}

// `list` as the only content of "view" under "root".
inline Element in_list_viewport(Element list) {
  return Element().key("root").fill().child(
      Element().key("view").width(300).height(400).column().scroll().child(std::move(list)));
}

// `count` rows made by `build`, keyed `prefix` followed by their index.
inline VirtualRowSource numbered_rows(size_t count, std::function<Element(size_t)> build,
                                      std::string prefix = "n", uint64_t version = 1) {
  VirtualRowSource source;
  source.count = count;
  source.key = [prefix = std::move(prefix)](size_t i) { return prefix + std::to_string(i); };
  source.build = std::move(build);
  source.version = version;
  return source;
}

}  // namespace oskel::test
