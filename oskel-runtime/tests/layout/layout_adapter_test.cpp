// The engine running over a window's layout store: which algorithm a node
// gets, the text measure of measured leaves, and the node caches in between.

#include "layout/layout_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oskel-layout/layout_store.h"
#include "oskel-text/text_measure.h"

namespace oskel {
namespace {

namespace fx = kiv::flex;

constexpr std::uint8_t kDisplayNone = 4;

using Kids = std::vector<std::vector<std::uint32_t>>;

// A store whose node i is owned by retained node i; `kids[i]` are node i's
// children.
struct AdapterFixture {
  std::unique_ptr<TextSystem> text = text_system_new({}, "Inter", "Inter");
  LayoutStore store;
  NodeList nodes;

  explicit AdapterFixture(const Kids& kids) {
    store.nodes.resize(kids.size());
    nodes.resize(kids.size());
    for (std::uint32_t i = 0; i < kids.size(); ++i) {
      store.owners.push_back(i);
      store.nodes[i].children_start = static_cast<std::uint32_t>(store.children.size());
      store.nodes[i].child_word = static_cast<std::uint32_t>(kids[i].size());
      store.children.insert(store.children.end(), kids[i].begin(), kids[i].end());
    }
  }

  void give_text(std::uint32_t i, std::string shown) {
    ElementText t;
    t.text = std::move(shown);
    nodes[i].text = Rc<ElementText>::make(std::move(t));
    store.nodes[i].child_word |= kMeasuredBit;
  }

  float natural_width(std::uint32_t i) {
    return measure_text_element(*text, *nodes[i].text, std::nullopt, std::nullopt,
                                {AvailableKind::MaxContent, 0}, 1, nullptr)
        .width;
  }
};

fx::LayoutInput size_request(fx::AvailableSpace width) {
  fx::LayoutInput in;
  in.run_mode = fx::RunMode::compute_size;
  in.available_space = {width, fx::AvailableSpace::max_content()};
  return in;
}

TEST(LayoutAdapter, AContainerWithoutChildrenIsALeaf) {
  // Node 0 is a flex container whose children all went: measured, its text
  // gives its size; not measured, its padding alone does.
  AdapterFixture f(Kids(2));
  f.give_text(0, "hello world");
  layout_set_padding(f.store.nodes[1].style, kPaddingLeft, 6);
  layout_set_padding(f.store.nodes[1].style, kPaddingRight, 4);
  StoreTree tree(f.store, f.nodes, *f.text, 1);

  const fx::LayoutOutput text = fx::compute_child_layout(tree, 0, size_request({}));
  EXPECT_GT(text.size.width, 0);
  EXPECT_EQ(text.size.width, f.natural_width(0));
  const fx::LayoutOutput padded = fx::compute_child_layout(tree, 1, size_request({}));
  EXPECT_EQ(padded.size.width, 10);
  EXPECT_EQ(padded.size.height, 0);
}

TEST(LayoutAdapter, EqualSizeRequestsMeasureALeafOnce) {
  AdapterFixture f(Kids(1));
  f.give_text(0, "hello world");
  StoreTree tree(f.store, f.nodes, *f.text, 1);
  const fx::LayoutOutput first = fx::compute_child_layout(tree, 0, size_request({}));
  const fx::LayoutOutput again = fx::compute_child_layout(tree, 0, size_request({}));
  EXPECT_EQ(tree.measured_count, 1u);
  EXPECT_EQ(again.size.width, first.size.width);
  fx::compute_child_layout(tree, 0, size_request(fx::AvailableSpace::definite(20)));
  EXPECT_EQ(tree.measured_count, 2u);
}

TEST(LayoutAdapter, AHiddenSubtreeIsZeroAndLeavesEveryCacheEmpty) {
  // 0 → 1 (display none) → 2 (a text leaf); the hidden nodes held results
  // from when they showed.
  AdapterFixture f(Kids{{1}, {2}, {}});
  f.give_text(2, "hello world");
  StoreTree tree(f.store, f.nodes, *f.text, 1);
  fx::compute_root_layout(tree, 0, {fx::AvailableSpace::definite(200), {}});
  ASSERT_FALSE(node_cache_is_empty(f.store.nodes[2].cache));
  ASSERT_GT(f.store.nodes[2].layout.width, 0);

  f.store.nodes[1].style.flags |= kDisplayNone;
  node_cache_clear(f.store.nodes[0].cache);
  node_cache_clear(f.store.nodes[1].cache);
  tree.measured_count = 0;
  fx::compute_root_layout(tree, 0, {fx::AvailableSpace::definite(200), {}});
  for (const std::uint32_t i : {1u, 2u}) {
    EXPECT_EQ(f.store.nodes[i].layout, fx::Layout{}) << i;
    EXPECT_TRUE(node_cache_is_empty(f.store.nodes[i].cache)) << i;
  }
  EXPECT_EQ(tree.measured_count, 0u);
}

}  // namespace
}  // namespace oskel
