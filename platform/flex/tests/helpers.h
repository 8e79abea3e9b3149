#pragma once
// Small builders that keep the layout case tables readable.

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flex/tree.h"

namespace kiv::flex::test {

inline Length pt(float v) {
  return Length::pt(v);
}
inline Length pc(float fraction) {
  return Length::percent(fraction);
}
inline Length autol() {
  return Length::automatic();
}

// Style built from a base and a list of tweaks.
template <class F>
Style styled(F&& f) {
  Style s;
  f(s);
  return s;
}

inline Style fixed(float w, float h) {
  Style s;
  s.size = {pt(w), pt(h)};
  return s;
}

// Text whose words are 10 pt wide with no spaces: max-content is 10 pt per
// word, min-content one word, lines 10 pt high with the baseline at 8 pt.
inline MeasureFunction words(int n) {
  return [n](OptSize known, Size<AvailableSpace> avail) {
    float limit = static_cast<float>(n) * 10;
    if (known.width)
      limit = *known.width;
    else if (avail.width.is_definite())
      limit = avail.width.value;
    else if (avail.width.kind == AvailableSpace::Kind::min_content)
      limit = 10;
    int per_line = std::max(1, static_cast<int>(std::floor(limit / 10 + 1e-4)));
    per_line = std::min(per_line, n);
    const int lines = (n + per_line - 1) / per_line;
    Measured m;
    m.size = {known.width.value_or(static_cast<float>(per_line) * 10),
              known.height.value_or(static_cast<float>(lines) * 10)};
    m.first_baseline = 8;
    return m;
  };
}

struct Box4 {
  float x, y, w, h;
};

struct Expect {
  NodeId node;
  Box4 box;
};

struct LayoutCase {
  std::string name;
  std::function<NodeId(Tree&)> build;  // returns the root
  std::vector<Expect> expect;
  Size<AvailableSpace> available{AvailableSpace::max_content(), AvailableSpace::max_content()};
};

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

inline std::string describe(const Layout& l) {
  return "(" + std::to_string(l.x) + ", " + std::to_string(l.y) + ", " + std::to_string(l.width) +
         ", " + std::to_string(l.height) + ")";
}

// Lays the case's tree out and checks every expected box within 0.01.
inline void expect_layout_matches(const LayoutCase& c) {
  Tree tree;
  const NodeId root = c.build(tree);
  tree.compute(root, c.available);
  for (const Expect& e : c.expect) {
    const Layout& l = tree.layout(e.node);
    SCOPED_TRACE("node " + std::to_string(e.node) + " got " + describe(l));
    EXPECT_NEAR(l.x, e.box.x, 0.01);
    EXPECT_NEAR(l.y, e.box.y, 0.01);
    EXPECT_NEAR(l.width, e.box.w, 0.01);
    EXPECT_NEAR(l.height, e.box.h, 0.01);
  }
}

}  // namespace kiv::flex::test
