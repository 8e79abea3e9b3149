// The engine against a browser: every fixture in data/oracle was laid out by
// headless Chromium (oracle/generate.sh) and its boxes committed beside it.
// Each box must match within 0.01 pt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "css_fixture.h"
#include "flex/tree.h"
#include "helpers.h"

namespace kiv::flex::test {
namespace {

namespace fs = std::filesystem;

// Turns each HTML fixture into one parameterized test. The fixture is parsed into a flat list of
// nodes with parent indices, rebuilt as a Tree, laid out in the viewport below and compared with
// the numbers in its .expected file. Box i belongs to node i, so both lists must keep document
// order. A second test checks the fixture parser alone.
constexpr float kTolerance = 0.01f;
// The window the generator gives Chromium.
constexpr float kViewportWidth = 800, kViewportHeight = 600;

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The fixture's word leaves: inline blocks whose baseline is their bottom.
// A browser sizes wrapped text to the space it was given (fit-content), not
// to its longest line.
MeasureFunction fixture_words(int n) {
  // The wrapped helper still decides line count and height; only the width changes. With three
  // words in 25 pt it gives two lines and 20 pt, and the clamp to 10..30 makes the width 25.
  return [m = words(n), n](OptSize known, Size<AvailableSpace> available) {
    Measured r = m(known, available);
    if (!known.width && available.width.is_definite())
      r.size.width =
          std::clamp(available.width.value, std::min(10.0f * static_cast<float>(n), 10.0f),
                     10.0f * static_cast<float>(n));
    r.first_baseline = 10;
    return r;
  };
}

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(KIV_TEST_DATA) / "oracle"))
    if (entry.path().extension() == ".html") names.push_back(entry.path().stem().string());
  // Directory iteration order is unspecified, so sorting keeps the test order the same between
  // runs.
  std::sort(names.begin(), names.end());
  return names;
}

class Oracle : public ::testing::TestWithParam<std::string> {};

TEST_P(Oracle, MatchesChromium) {
  const fs::path dir = fs::path(KIV_TEST_DATA) / "oracle";
  const FixtureTree fixture = parse_fixture(read_file(dir / (GetParam() + ".html")));
  ASSERT_EQ(fixture.error, "");
  // ids[0] is used as the root below, so an empty fixture must stop here.
  ASSERT_FALSE(fixture.nodes.empty());

  std::vector<std::array<float, 4>> expected;
  std::ifstream in(dir / (GetParam() + ".expected"));
  // Reading stops at the first box that is not four numbers. A missing file gives an empty list,
  // which the size check then reports.
  for (std::array<float, 4> box; in >> box[0] >> box[1] >> box[2] >> box[3];)
    expected.push_back(box);
  ASSERT_EQ(expected.size(), fixture.nodes.size())
      << "run oracle/generate.sh after changing a fixture";

  // Children are made before their parent, so build from the last div back.
  const std::size_t n = fixture.nodes.size();
  std::vector<std::vector<std::size_t>> children(n);
  // Node 0 is the root and has no parent. Going upwards keeps siblings in document order.
  for (std::size_t i = 1; i < n; ++i) {
    ASSERT_GE(fixture.nodes[i].parent, 0) << "one root per fixture";
    children[static_cast<std::size_t>(fixture.nodes[i].parent)].push_back(i);
  }
  Tree tree;
  std::vector<NodeId> ids(n);
  // Relies on a parent's index being lower than its children's. Testing before the decrement lets
  // the unsigned index reach 0 without wrapping.
  for (std::size_t i = n; i-- > 0;) {
    std::vector<NodeId> kids;
    for (std::size_t c : children[i]) kids.push_back(ids[c]);
    // A negative count marks a plain container; others become measured leaves and get no children.
    if (fixture.nodes[i].words >= 0) {
      ids[i] = tree.add_measured(fixture.nodes[i].style, fixture_words(fixture.nodes[i].words));
      continue;
    }
    ids[i] = tree.add(fixture.nodes[i].style, std::move(kids));
  }
  tree.compute(ids[0], {AvailableSpace::definite(kViewportWidth),
                        AvailableSpace::definite(kViewportHeight)});

  // On a mismatch every box the engine found, to set beside the .expected file.
  std::ostringstream boxes;
  for (std::size_t i = 0; i < n; ++i) {
    const Layout& l = tree.layout(ids[i]);
    // Nine significant digits are enough to reproduce a float exactly.
    boxes << std::setprecision(9) << l.x << ' ' << l.y << ' ' << l.width << ' ' << l.height << '\n';
  }
  SCOPED_TRACE("the engine's boxes:\n" + boxes.str());
  for (std::size_t i = 0; i < n; ++i) {
    const Layout& l = tree.layout(ids[i]);
    const float got[4] = {l.x, l.y, l.width, l.height};
    const char* what[4] = {"x", "y", "width", "height"};
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(got[k], expected[i][k], kTolerance)
          << "div " << i << " (document order) " << what[k];
  }
}

// The file stem becomes the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, Oracle, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

TEST(FixtureParser, ReadsTheCssTheFixturesUse) {
  std::string error;
  Style s = parse_inline_style(
      "display:grid; grid-template-columns:[a] 50px repeat(2, 1fr) [b c] minmax(10px, auto);"
      "grid-template-areas:'h h' 's m'; margin:1px auto; flex:2 0 10%; gap:4px 6px;"
      "aspect-ratio:16 / 9; align-items:safe center; grid-column:a / span 2",
      error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.display, Display::grid);
  ASSERT_EQ(s.grid_template_columns.size(), 3u);
  EXPECT_EQ(s.grid_template_columns[1].repeat, 2);
  EXPECT_EQ(s.grid_template_column_names.size(), 4u);
  // Names are indexed by grid line with repeats expanded: 50px, 1fr and 1fr come first, so [b c]
  // is on the fourth line, although the template holds only three entries.
  EXPECT_EQ(s.grid_template_column_names[3], (std::vector<std::string>{"b", "c"}));
  ASSERT_EQ(s.grid_template_areas.size(), 3u);
  EXPECT_EQ(s.grid_template_areas[0].column_end, 3);
  EXPECT_EQ(s.margin.left, Length::automatic());
  EXPECT_EQ(s.margin.top, Length::pt(1));
  EXPECT_EQ(s.flex_basis, Length::percent(0.1f));
  EXPECT_EQ(s.gap.height, Length::pt(4));
  EXPECT_FLOAT_EQ(*s.aspect_ratio, 16.0f / 9);
  EXPECT_EQ(s.align_items.modifier, AlignModifier::safe);
  EXPECT_EQ(s.grid_column.end, GridPlacement::span(2));

  // error was checked to be empty above, so this call must be what fills it.
  parse_inline_style("width: 10em", error);
  EXPECT_NE(error, "");
  EXPECT_NE(parse_fixture("<div><div></div>").error, "");
}

}  // namespace
}  // namespace kiv::flex::test
