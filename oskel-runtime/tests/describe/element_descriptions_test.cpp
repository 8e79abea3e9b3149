// What the tooling learns of each element a window shows: its texts (never a
// secret), where it is and how much of it its viewport lets show, and its
// focus, as the last commit and paint left them.

#include "oskel-runtime/element_descriptions.h"

#include <gtest/gtest.h>

#include "oskel-runtime/focus.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel/constructors.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

Element board(Cx&) {
  Element pin = text_element("1234").key("pin");
  element_text_make_mut(pin.text).secure = true;
  return Element()
      .key("root")
      .column()
      .child(Element().key("view").size(100, 50).scroll().child(
          Element().key("tall").size(100, 120).child(
              text_element("hello world").key("hello").selectable())))
      .child(std::move(pin))
      .child(Element().key("go").size(40, 20).focusable().label("Go").tooltip("Start"));
}

std::vector<ElementDescription> describe_all(WindowRuntimeCore& runtime,
                                             std::span<const SelectedRange> selected = {}) {
  std::vector<ElementDescription> out;
  ElementDescriptions d = describe_elements(runtime, runtime.motion, selected, 0);
  while (auto next = d.next()) out.push_back(std::move(*next));
  return out;
}

const ElementDescription& find(const std::vector<ElementDescription>& all, std::string_view key) {
  for (const ElementDescription& d : all)
    if (d.key && *d.key == key) return d;
  ADD_FAILURE() << "no element keyed " << key;
  return all.front();
}

TEST(ElementDescriptions, EveryShownNodeInListOrderWithItsTextsAndPlace) {
  PointerFixture f;
  f.show(board);
  const NodeList& nodes = f.core().tree.nodes;
  const auto hello_index = [&] {
    for (uint32_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].key == "hello") return i;
    return 0u;
  }();
  const SelectedRange selected[] = {{hello_index, 0, 5}};
  const std::vector<ElementDescription> all = describe_all(f.core(), selected);
  ASSERT_EQ(all.size(), nodes.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].node, i);
    EXPECT_EQ(all[i].path, nodes[i].path);
    EXPECT_EQ(all[i].parent, nodes[i].parent);
  }
  const ElementDescription& hello = find(all, "hello");
  EXPECT_EQ(hello.kind, "text");
  EXPECT_EQ(hello.text, "hello world");
  EXPECT_EQ(hello.selected, "hello");
  EXPECT_FALSE(find(all, "pin").text);  // a secret never leaves
  // The tall box shows only as far as its viewport reaches.
  const ElementDescription& tall = find(all, "tall");
  EXPECT_EQ(tall.frame[3], 120);
  EXPECT_EQ(tall.visible[1], tall.frame[1]);
  EXPECT_EQ(tall.visible[3], 50);
  const ElementDescription& go = find(all, "go");
  EXPECT_EQ(go.label, "Go");
  EXPECT_EQ(go.tooltip, "Start");
  EXPECT_EQ(go.rect[2], 40);
  // Where its motion has it: at rest, its own box.
  EXPECT_EQ(go.animated_rect[2], 40);
  EXPECT_EQ(go.animated_rect[3], 20);
  EXPECT_GT(go.animated_rect[1], 0);
  EXPECT_TRUE(go.focusable);
  EXPECT_FALSE(go.focused);
  EXPECT_FALSE(go.inert);
  EXPECT_FALSE(go.progress);
}

// The scroll a node reports is that of the viewports around it, not its own;
// while a viewport's scroll animates, everything inside it is moving.
TEST(ElementDescriptions, ScrollIsTheOffsetOfTheViewportsAroundTheNode) {
  PointerFixture f;
  f.show(board);
  for (const RetainedNode& n : f.core().tree.nodes)
    if (n.key == "view") {
      f.core().scroll.viewports[n.node_id].y = 30;
      f.core().scroll.viewports[n.node_id].spring_y_running = true;
    }
  const std::vector<ElementDescription> all = describe_all(f.core());
  EXPECT_EQ(find(all, "view").scroll, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(find(all, "tall").scroll, (std::array<float, 2>{0, 30}));
  EXPECT_EQ(find(all, "hello").scroll, (std::array<float, 2>{0, 30}));
  EXPECT_EQ(find(all, "go").scroll, (std::array<float, 2>{0, 0}));
  EXPECT_TRUE(find(all, "hello").moving);
  EXPECT_FALSE(find(all, "go").moving);
}

TEST(ElementDescriptions, FocusAndItsRingFollowTheWindow) {
  PointerFixture f;
  f.show(board);
  std::string path;
  for (const RetainedNode& n : f.core().tree.nodes)
    if (n.key == "go") path = n.path;
  focus_element(f.core(), path);
  f.core().focus.focus_visible = false;
  const ElementDescription go = find(describe_all(f.core()), "go");
  EXPECT_TRUE(go.focused);
  EXPECT_FALSE(go.focus_ring_shown);
  f.core().focus.focus_visible = true;
  EXPECT_TRUE(find(describe_all(f.core()), "go").focus_ring_shown);
}

// A tooltip meant for a text cut short is told only while the text is cut;
// an ordinary tooltip is told whatever its text does.
TEST(ElementDescriptions, ATooltipForACutTextIsToldOnlyWhileTheTextIsCut) {
  static float width;
  width = 40;
  const auto title = [](std::string_view key, bool on_overflow) {
    Element e = text_element("a title much too long for its box")
                    .key(key)
                    .size(width, 20)
                    .truncate()
                    .tooltip("the whole title");
    if (on_overflow) e.tooltip_flag = 1;
    return e;
  };
  PointerFixture f;
  const auto view = [&](Cx&) {
    return Element().key("root").column().child(title("cut", true)).child(title("always", false));
  };
  // The ellipsis shows exactly while the tooltip is told.
  const auto shows_ellipsis = [&] {
    return f.core().tree.nodes[*find_live_node_by_key(f.core(), "cut")].text_truncated;
  };
  f.show(view);
  std::vector<ElementDescription> all = describe_all(f.core());
  EXPECT_EQ(find(all, "cut").tooltip, "the whole title");
  EXPECT_TRUE(shows_ellipsis());
  EXPECT_EQ(find(all, "always").tooltip, "the whole title");
  width = 600;
  f.show(view);
  all = describe_all(f.core());
  EXPECT_FALSE(find(all, "cut").tooltip);
  EXPECT_FALSE(shows_ellipsis());
  EXPECT_EQ(find(all, "always").tooltip, "the whole title");
}

// A row counts as moving while its motion is unsettled: still swinging
// through its goal, or still more than 1/128 point away from it.
TEST(ElementDescriptions, ARowIsMovingWhileItsMotionIsUnsettled) {
  struct Case {
    const char* name;
    float off_goal;
    float velocity;
    bool moving;
  };
  const Case cases[] = {
      {"at rest on its goal", 0, 0, false},
      {"swinging through its goal", 0, 3, true},
      {"within 1/128 of its goal", 1.0f / 256, 0, false},
      {"short of its goal", 0.5f, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerFixture f;
    f.show(board);
    for (const RetainedNode& n : f.core().tree.nodes)
      if (n.key == "go") {
        GrowthFollower& t = f.core().moves.row_motion.rows[n.node_id].track;
        t.goal = 20;
        t.value = 20 + c.off_goal;
        t.velocity = c.velocity;
      }
    EXPECT_EQ(find(describe_all(f.core()), "go").moving, c.moving);
  }
}

TEST(ElementDescriptions, AWindowWhoseSceneTracksNothingDescribesNothing) {
  PointerFixture f;
  EXPECT_TRUE(describe_all(f.core()).empty());
}

}  // namespace
}  // namespace oskel
