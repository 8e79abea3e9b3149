#pragma once
// Reads the layout fixtures that Chromium also lays out: nested <div>
// elements with inline styles, turned into a tree of engine styles with CSS's
// initial values (display block, not the engine's flex default).

#include <string>
#include <string_view>
#include <vector>

#include "flex/style.h"

namespace kiv::flex::test {

struct FixtureNode {
  Style style;
  int parent = -1;  // index into the node list; -1 for a root
  int words = -1;   // data-words: a measured leaf of that many 10 x 10 words
};

// The divs in document order (pre-order). An unknown property, an unknown
// value or unbalanced tags give an error text instead.
struct FixtureTree {
  std::vector<FixtureNode> nodes;
  std::string error;
};

FixtureTree parse_fixture(std::string_view html);

// One declaration block applied over CSS's initial values.
Style parse_inline_style(std::string_view css, std::string& error);

}  // namespace kiv::flex::test
