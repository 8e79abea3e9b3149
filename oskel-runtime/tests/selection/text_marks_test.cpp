// Named marks of texts: which marks a target names, the one rectangle two
// texts' marks of one name make, a reveal that scrolls to a mark, and the
// places a script's name points at when it names no element.

#include "oskel-runtime/text_marks.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/reveal.h"
#include "selection/text_selection.h"

namespace oskel {
namespace {

TEST(MarkNames, ATargetNamesAMarkAloneOrBelowTheKeysAboveIt) {
  struct Case {
    std::string_view target, path;
    bool matches;
  } cases[] = {
      {"intro", "list/row", true},
      {"intro", "list/row/body", true},
      {"row/intro", "list/row", true},
      {"row/intro", "list/row/#0", true},
      {"row/intro", "list/row/body", false},
      {"row/intro", "list/other", false},
      {"list/row/intro", "#2/list/#0/row/#1", true},
      {"app/list/row/intro", "list/row", false},  // longer than the path
      {"/intro", "anything/at/all", true},        // an empty prefix names every text
      {"xintro", "list/row", false},
      {"introx", "list/row", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " at " << c.path);
    EXPECT_EQ(mark_name_matches(c.target, c.path, "intro"), c.matches);
  }
}

// A 200-point viewport over a column: a filler, then two texts that each
// hold a mark "due" and a link.
struct MarksFixture : HubFixture {
  MarksFixture() {
    core().frame.view = [](Cx&) {
      auto marked = [](const char* key, const char* words) {
        return text_element(words)
            .key(key)
            .text_marks({TextMark{"due", 4, 9}, TextMark{std::nullopt, 0, 3}})
            .text_links(
                {TextSpan{"https://example.org/" + std::string(key), std::nullopt, "link", 0, 3}});
      };
      return Element().key("root").fill().child(Element()
                                                    .key("view")
                                                    .width(300)
                                                    .height(200)
                                                    .column()
                                                    .scroll()
                                                    .child(Element().key("filler").size(300, 600))
                                                    .child(marked("first", "Pay rent today"))
                                                    .child(marked("second", "Buy milk soon")));
    };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
  }
  uint32_t node(const char* key) { return *find_live_node_by_key(core(), key); }
};

TEST(TextMarks, MarksOfOneNameMakeOneRectangleWithTheFirstText) {
  MarksFixture f;
  const auto found = find_mark_rect(f.core(), "due", std::nullopt, std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, f.node("first"));
  const auto first = f.core().tree.nodes[f.node("first")].window_rect;
  const auto second = f.core().tree.nodes[f.node("second")].window_rect;
  const MarkRect& r = found->second;
  // From the first text's line down to the second's, inside both texts.
  EXPECT_GE(r[1], first[1]);
  EXPECT_LT(r[1], first[3]);
  EXPECT_GT(r[3], second[1]);
  EXPECT_LE(r[3], second[3]);
  EXPECT_GT(r[0], first[0]);  // "rent" starts after "Pay "
  // One text by its key; a scope no text lies in; a mark without a name.
  const auto one = find_mark_rect(f.core(), "second/due", std::nullopt, std::nullopt);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->first, f.node("second"));
  EXPECT_FALSE(find_mark_rect(f.core(), "due", std::string("elsewhere"), std::nullopt));
  EXPECT_TRUE(find_mark_rect(f.core(), "due", std::string("view"), std::nullopt));
  EXPECT_FALSE(find_mark_rect(f.core(), "first/due/x", std::nullopt, std::nullopt));
}

TEST(TextMarks, ARevealOfAMarkNameScrollsTheMarkIntoView) {
  MarksFixture f;
  ASSERT_EQ(f.scroll().y, 0);
  apply_reveal(f.core(), RevealRequest{"second/due", std::nullopt, false, false}, true);
  f.frame();
  EXPECT_GT(f.scroll().y, 0);
  // The mark as laid out, less the offset, lies inside the viewport.
  const auto view = f.core().tree.nodes[f.node("view")].window_rect;
  const auto mark = find_mark_rect(f.core(), "second/due", std::nullopt, std::nullopt);
  ASSERT_TRUE(mark);
  const float y = static_cast<float>(f.scroll().y);
  EXPECT_GE(mark->second[1] - y, view[1] - 0.5f);
  EXPECT_LE(mark->second[3] - y, view[3] + 0.5f);
}

TEST(TextMarks, AScriptNameFindsALinkByItsTargetThenAMarkByItsName) {
  MarksFixture f;
  apply_reveal(f.core(), RevealRequest{"second", std::nullopt, false, false}, true);
  f.frame();
  const auto second = node_shown_rect(f.core(), f.node("second"));
  auto inside = [&](const std::optional<std::array<float, 2>>& p) {
    return p && (*p)[0] > second[0] && (*p)[0] < second[2] && (*p)[1] > second[1] &&
           (*p)[1] < second[3];
  };
  const auto link = script_text_target(f.core(), "https://example.org/second");
  EXPECT_TRUE(inside(link));
  const auto mark = script_text_target(f.core(), "second/due");
  EXPECT_TRUE(inside(mark));
  ASSERT_TRUE(link && mark);
  EXPECT_LT((*link)[0], (*mark)[0]);  // "Buy" before "milk"
  EXPECT_FALSE(script_text_target(f.core(), "nothing-by-this-name"));
}

// What the tooling lists of a text: its links on show with their states,
// then its named marks; a link scrolled out of its viewport is left out.
TEST(TextMarks, PartsOfATextAreItsShownLinksThenItsNamedMarks) {
  MarksFixture f;
  // Below the viewport at first: the mark is listed, the link is not.
  std::vector<TextPartRecord> parts = text_part_records(f.core(), f.node("second"));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].kind, TextPartRecord::Kind::mark);
  apply_reveal(f.core(), RevealRequest{"second", std::nullopt, false, false}, true);
  f.frame();
  const uint32_t second = f.node("second");
  parts = text_part_records(f.core(), second);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].kind, TextPartRecord::Kind::link);
  EXPECT_EQ(parts[0].text, "Buy");
  EXPECT_FALSE(parts[0].hovered);
  EXPECT_EQ(parts[1].kind, TextPartRecord::Kind::mark);
  EXPECT_EQ(parts[1].index, 0u);
  EXPECT_EQ(parts[1].text, "milk ");
  EXPECT_LT(parts[0].rect[2], parts[1].rect[2]);
  // The pointer over the link, then held on it.
  const MarkRect link = parts[0].rect;
  f.core().pointer.pointer_position = {(link[0] + link[2]) / 2, (link[1] + link[3]) / 2};
  f.core().pointer.hover_target = f.core().tree.nodes[second].path;
  parts = text_part_records(f.core(), second);
  EXPECT_TRUE(parts[0].hovered);
  EXPECT_FALSE(parts[0].pressed);
  f.core().pointer.text_press_active = true;
  f.core().pointer.text_press_key = f.core().tree.nodes[second].path;
  f.core().pointer.press_origin = *f.core().pointer.pointer_position;
  EXPECT_TRUE(text_part_records(f.core(), second)[0].pressed);
}

// A link with a label is exported by its label; one without by the text it
// spans.
TEST(TextMarks, ALinksLabelStandsForItsShownText) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    TextSpan labelled{"https://example.org/a", std::nullopt, "link", 0, 3};
    labelled.label = "Example";
    return Element().column().child(text_element("abc def").key("linked").text_links(
        {labelled, TextSpan{"https://example.org/b", std::nullopt, "link", 4, 7}}));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const auto parts = text_part_records(f.core(), *find_live_node_by_key(f.core(), "linked"));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].text, "Example");
  EXPECT_EQ(parts[1].text, "def");
}

}  // namespace
}  // namespace oskel
