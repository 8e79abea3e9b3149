// Degenerate input gives defined results, and cached requests are not
// recomputed.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <pthread.h>

#include "helpers.h"

namespace kiv::flex::test {
namespace {

// Feeds the layout tree broken numbers, very wide and very deep trees, and illegal child lists,
// then checks that the results stay defined and bounded. The cache tests lay the same tree out
// repeatedly, changing a leaf or a style in between, and use call counters or the resulting boxes
// to see what was recomputed. This 500 by 500 space is shared by several tests.
const Size<AvailableSpace> k500{AvailableSpace::definite(500), AvailableSpace::definite(500)};

TEST(Robustness, NanAndNegativeStylesBecomeZero) {
  Tree t;
  Style bad;
  bad.size = {pt(std::numeric_limits<float>::quiet_NaN()), pt(-20)};
  bad.padding.left = pt(-5);
  bad.margin.top = pt(std::numeric_limits<float>::quiet_NaN());
  bad.flex_grow = std::numeric_limits<float>::quiet_NaN();
  bad.aspect_ratio = -1.0f;
  const NodeId a = t.add(bad);
  const NodeId b = t.add(fixed(10, 10));
  Style row;
  // Without stretching across the row, the height checked for a is its own.
  row.align_items = {AlignKeyword::flex_start, AlignModifier::none};
  const NodeId r = t.add(row, {a, b});
  t.compute(r, {AvailableSpace::definite(std::numeric_limits<float>::quiet_NaN()),
                AvailableSpace::definite(-3)});
  for (NodeId n : {a, b, r}) {
    const Layout& l = t.layout(n);
    for (float v : {l.x, l.y, l.width, l.height}) EXPECT_FALSE(std::isnan(v)) << n;
    EXPECT_GE(l.width, 0);
    EXPECT_GE(l.height, 0);
  }
  EXPECT_EQ(t.layout(a).height, 0);
  // Holds only if a's negative padding and NaN margin leave no gap or overlap, whatever width a
  // ends up with.
  EXPECT_EQ(t.layout(b).x, t.layout(a).width);
}

TEST(Robustness, HundredThousandChildrenInOneRow) {
  Tree t;
  std::vector<NodeId> kids;
  for (int i = 0; i < 100000; ++i) {
    Style s = fixed(1, 1);
    s.flex_grow = 1;
    kids.push_back(t.add(s));
  }
  const NodeId r = t.add(Style{}, kids);
  t.compute(r, {AvailableSpace::definite(200000), AvailableSpace::definite(10)});
  // Each child starts at 1 pt and gets 1 pt of the 100000 left over, so the last begins at 99999 *
  // 2. Floats near 200000 are 1/64 apart, hence the wider tolerance than for the width.
  EXPECT_NEAR(t.layout(kids.back()).x, 199998, 0.5);
  EXPECT_NEAR(t.layout(kids.back()).width, 2, 1e-3);
}

// Runs `f` on a thread with a roomy stack: the sanitizer build grows each
// frame several times over, past what a default thread has for 1,000 levels
// (the optimised build needs about 2-4 KB a level).
void with_large_stack(const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 256 MiB, roughly 262 KB for each of 1,000 levels.
  pthread_attr_setstacksize(&attr, 256u << 20);
  pthread_t thread;
  // The thread takes over this heap copy and frees it through the unique_ptr once the call
  // returns.
  auto* fp = new std::function<void()>(f);
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(p));
                  (*fn)();
                  return nullptr;
                },
                fp),
            0);
  // Waiting here keeps the runs one after another and lets checks made on the thread report while
  // the test is still running.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(Robustness, ThousandLevelsDeep) {
  for (Display d : {Display::flex, Display::block, Display::grid})
    with_large_stack([d] {
      // The tree lives inside the lambda, so it is built, laid out and destroyed on the large
      // stack.
      Tree t;
      NodeId n = t.add_measured(Style{}, words(3));
      for (int i = 0; i < 1000; ++i) {
        Style s;
        s.display = d;
        s.padding.left = pt(1);
        n = t.add(s, {n});
      }
      t.compute(n, {AvailableSpace::definite(2000), AvailableSpace::max_content()});
      EXPECT_EQ(t.layout(n).width, 2000);
      // The 1,000 levels of 1 pt padding leave 1000 pt for text that needs 30, so it stays on one
      // line.
      EXPECT_EQ(t.layout(n).height, 10);
    });
}

TEST(Robustness, TreeRefusesCyclesAndMovesReparentedChildren) {
  Tree t;
  const NodeId leaf = t.add(fixed(10, 10));
  const NodeId mid = t.add(Style{}, {leaf});
  const NodeId root = t.add(Style{}, {mid, 99});  // the unknown id is dropped
  EXPECT_EQ(t.child_count(root), 1u);
  // Three refusals: root is already above leaf through mid, a node cannot be its own child, and a
  // child cannot be listed twice.
  EXPECT_FALSE(t.set_children(leaf, {root}));
  EXPECT_FALSE(t.set_children(mid, {mid}));
  EXPECT_FALSE(t.set_children(root, {leaf, leaf}));
  EXPECT_TRUE(t.set_children(root, {mid, leaf}));  // leaf moves up from mid
  EXPECT_EQ(t.child_count(mid), 0u);
  t.compute(root, k500);
  EXPECT_EQ(t.layout(leaf).x, 0);  // mid is an empty box before it
}

TEST(Robustness, EmptyContainersAreLeaves) {
  Tree t;
  Style s;
  s.padding = {pt(3), pt(4), pt(5), pt(6)};
  s.display = Display::grid;
  const NodeId g = t.add(s);
  t.compute(g, {AvailableSpace::max_content(), AvailableSpace::max_content()});
  // The padding order is left, right, top, bottom: 3 + 4 across and 5 + 6 down.
  EXPECT_EQ(t.layout(g).width, 7);
  EXPECT_EQ(t.layout(g).height, 11);
}

// Counts how often each leaf is measured.
struct Counting {
  int calls = 0;
  // The returned function keeps a pointer to this object, so the counter must stay in place while
  // the tree can still measure. One counter can wrap several leaves and adds up their calls.
  MeasureFunction wrap(MeasureFunction f) {
    return [this, f](OptSize k, Size<AvailableSpace> a) {
      ++calls;
      return f(k, a);
    };
  }
};

TEST(Cache, WarmLayoutMeasuresNothingAndADirtyLeafRemeasuresOnlyItsRow) {
  Tree t;
  Counting first, other;
  std::vector<NodeId> rows;
  NodeId first_leaf = 0;
  for (int r = 0; r < 10; ++r) {
    // Both leaves of row 0 share one counter and the 18 leaves of the other rows share the second,
    // so remeasuring the label beside the changed leaf is allowed.
    Counting& c = r == 0 ? first : other;
    const NodeId leaf = t.add_measured(Style{}, c.wrap(words(3)));
    if (r == 0) first_leaf = leaf;
    const NodeId label = t.add_measured(Style{}, c.wrap(words(2)));
    rows.push_back(t.add(Style{}, {leaf, label}));
  }
  Style col;
  col.flex_direction = FlexDirection::column;
  const NodeId root = t.add(col, rows);
  t.compute(root, k500);
  EXPECT_GT(first.calls, 0);
  const Layout before = t.layout(rows[9]);

  // Zeroed after the cold run, so the next check sees only calls made by the repeated layout.
  first.calls = other.calls = 0;
  t.compute(root, k500);
  EXPECT_EQ(first.calls + other.calls, 0);

  // Sixty words need 600 pt and the row has 500, so the row grows from 10 to 20 pt. The later rows
  // must move down by that 10 without being measured again.
  t.set_measure(first_leaf, first.wrap(words(60)));
  t.compute(root, k500);
  EXPECT_GT(first.calls, 0);
  EXPECT_EQ(other.calls, 0);
  EXPECT_EQ(t.layout(rows[9]).y, before.y + 10);  // the first row wrapped to two lines
}

TEST(Cache, DisplayNoneSubtreeIsZeroedAndShowsAgainFresh) {
  Tree t;
  const NodeId leaf = t.add(fixed(10, 10));
  const NodeId box = t.add(Style{}, {leaf});
  const NodeId root = t.add(Style{}, {box});
  t.compute(root, k500);
  EXPECT_EQ(t.layout(leaf).width, 10);
  Style hidden;
  hidden.display = Display::none;
  t.set_style(box, hidden);
  t.compute(root, k500);
  // The leaf's own style never changed, yet its whole layout must equal the default, not keep the
  // earlier 10 pt box.
  EXPECT_EQ(t.layout(leaf), Layout{});
  t.set_style(box, Style{});
  t.compute(root, k500);
  // Neither the zeroed box nor any cached result from the hidden state may survive showing it
  // again.
  EXPECT_EQ(t.layout(leaf).width, 10);
}

}  // namespace
}  // namespace kiv::flex::test

namespace kiv::flex::test {
namespace {

// An automatic repeat stays bounded whatever the container and track sizes.
TEST(Robustness, AutoRepeatCountsStayBounded) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float width;
    TrackSize track;
    // An upper limit, not the exact count; the lower limit is one column in every case.
    std::size_t most;
  };
  // Ten-point tracks in the 500 pt offered give at most 50. Where the division would be infinite
  // or enormous, the test accepts up to 1000 columns.
  const Case cases[] = {
      {"zero-size tracks", 100, TrackSize::points(0), 1},
      {"NaN tracks", 100, TrackSize::points(kNaN), 1},
      {"infinite width", kInf, TrackSize::points(10), 1000},
      {"NaN width (auto: fills the 500 offered)", kNaN, TrackSize::points(10), 50},
      {"auto tracks", 100, TrackSize::automatic(), 1},
      {"huge width", 1e30f, TrackSize::points(1), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Repetition rep : {Repetition::auto_fill, Repetition::auto_fit}) {
      Tree t;
      Style grid;
      grid.display = Display::grid;
      grid.size.width = pt(c.width);
      grid.grid_template_columns = {{1, {c.track}, rep, {}}};
      const NodeId item = t.add(fixed(5, 5));
      const NodeId g = t.add(grid, {item});
      t.compute(g, k500);
      // The checks below read through this pointer, so a null must end the test here.
      ASSERT_NE(t.grid_info(g), nullptr);
      EXPECT_GE(t.grid_info(g)->columns.size(), 1u);
      EXPECT_LE(t.grid_info(g)->columns.size(), c.most);
      for (float v : {t.layout(item).x, t.layout(item).y}) EXPECT_FALSE(std::isnan(v));
    }
  }
}

}  // namespace
}  // namespace kiv::flex::test
