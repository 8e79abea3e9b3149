// What flatten gives a node beyond its element's own attributes: the styles
// of a sideways scroller's children, an image's ratio, and what memo reuse
// may take.

#include "commit/flatten.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "list_viewport.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/edit_binding.h"
#include "oskel/memo.h"

namespace oskel {
namespace {

Element block(std::string_view key, float w, float h) {
  return Element().key(key).size(w, h);
}

TEST(Flatten, ChildrenOfASidewaysScrollerKeepTheirWidthAndLineUp) {
  struct Case {
    const char* name;
    ScrollAxes axes;
    bool sole;  // one child (holding a 300 pt block) or two 80 pt blocks
    // Rects are x, y, width, height.
    std::array<float, 4> first;
    std::array<float, 4> second;
  };
  // The sole child asks to fill a 100 by 50 viewport but holds a 300 by 10 block. Scrolling across
  // lets its width grow to 300 while its height is stretched to 50. Scrolling both ways leaves the
  // height at the content's 10. Scrolling down only keeps the filled 100 by 50, and the block
  // overflows it.
  const Case cases[] = {
      // Several children line up along x and none shrinks into the viewport.
      {"across, several", ScrollAxes::horizontal, false, {0, 0, 80, 10}, {80, 0, 80, 10}},
      // A sole child that would have filled the viewport grows with its
      // content; a two-way scroller does not stretch it down either.
      {"across, sole", ScrollAxes::horizontal, true, {0, 0, 300, 50}, {}},
      {"both ways, sole", ScrollAxes::both, true, {0, 0, 300, 10}, {}},
      // A vertical scroller keeps its children as they are.
      {"down, sole", ScrollAxes::vertical, true, {0, 0, 100, 50}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    f.commit([&](Cx&) {
      Element viewport = Element().key("v").size(100, 50).scroll(c.axes);
      if (c.sole) {
        viewport = std::move(viewport).child(
            Element().key("a").fill_width().child(block("wide", 300, 10)));
      } else {
        // Together the blocks need 160 points in a viewport of 100, so any shrinking would show as
        // a width below 80, and any overlap as a second x below 80.
        viewport = std::move(viewport).child(block("a", 80, 10)).child(block("b", 80, 10));
      }
      return Element().key("root").align_items(AlignKeyword::start).child(std::move(viewport));
    });
    EXPECT_EQ(f.node("root/v/a").rect, c.first);
    if (!c.sole) {
      EXPECT_EQ(f.node("root/v/b").rect, c.second);
    }
  }
}

// A viewport with two memoised rows, each holding a memoised region of its own, so a commit can
// take nodes over at either level. The scroll axis decides which level it is: the whole row, or
// only what lies inside it.
struct MemoRows {
  ScrollAxes axes;
  int builds = 0;
  Element operator()(Cx&) {
    Element viewport = Element().key("v").size(100, 50).scroll(axes);
    for (const char* key : {"a", "b"}) {
      // The names given to memo differ by row (a-inner, b-inner), while both inner elements carry
      // the key inner; their paths still differ because the row's key comes before it.
      const std::string inner = std::string(key) + "-inner";
      viewport = std::move(viewport).child(memo(key, 1, [&] {
        ++builds;
        return Element().key(key).size(80, 10).child(
            memo(inner, 1, [] { return Element().key("inner").size(5, 5); }));
      }));
    }
    return Element().key("root").child(std::move(viewport));
  }
};

TEST(Flatten, ChildrenOfASidewaysScrollerAreNeverTakenFromTheMemo) {
  // Their styles are rewritten for the scroller, so they are built every
  // time; what lies inside them is reused again.
  CommitFixture f;
  MemoRows across{ScrollAxes::horizontal};
  f.commit([&](Cx& cx) { return across(cx); });
  // Building the input without applying it leaves the reuse runs open to inspection; apply_commit
  // then consumes the same input.
  CommitInput again = build_commit_input(f.window, across);
  EXPECT_EQ(again.reuse_runs.size(), 2u);  // the two inner regions only
  for (const ReusedRange& r : again.reuse_runs) EXPECT_EQ(r.count, 1u);
  apply_commit(f.window, std::move(again), f.requests);
  // The rows were built again next to reused inner nodes, and the second still starts at x 80, so
  // the rewritten styles hold on a later commit too.
  EXPECT_EQ(f.node("root/v/b").rect, (std::array<float, 4>{80, 0, 80, 10}));

  CommitFixture g;
  MemoRows down{ScrollAxes::vertical};
  g.commit([&](Cx& cx) { return down(cx); });
  const CommitInput reused = build_commit_input(g.window, down);
  EXPECT_EQ(reused.reuse_runs.size(), 2u);
  // Scrolling down rewrites no styles, so each row is taken whole: the row and its inner node make
  // one run of two. The inner regions get no runs of their own.
  for (const ReusedRange& r : reused.reuse_runs) EXPECT_EQ(r.count, 2u);
}

TEST(Flatten, AnImageWithOneSideGivenTakesThePicturesRatio) {
  struct Case {
    const char* name;
    uint32_t pixels_w, pixels_h;
    bool width_given, height_given;
    bool computed;
    float ratio;
    std::array<float, 4> rect;
  };
  // The ratio is width over height: 200 / 100 = 2, so a width of 50 gives a height of 25 and a
  // height of 40 gives a width of 80. With both sides or neither given, nothing is computed and
  // the ratio stays 0. A picture with no rows is still marked as computed, but with ratio 0, and
  // the missing side comes out as 0.
  const Case cases[] = {
      {"width given", 200, 100, true, false, true, 2.0f, {0, 0, 50, 25}},
      {"height given", 200, 100, false, true, true, 2.0f, {0, 0, 80, 40}},
      {"both given", 200, 100, true, true, false, 0, {0, 0, 50, 40}},
      {"neither given", 200, 100, false, false, false, 0, {0, 0, 0, 0}},
      {"empty picture", 200, 0, true, false, true, 0, {0, 0, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels pixels = pixels_new();
    // Four bytes per pixel. Starting the product with a size_t keeps the whole multiplication in
    // that type; the picture of height 0 gets an empty buffer.
    pixels_set_rgba(pixels, c.pixels_w, c.pixels_h,
                    std::vector<uint8_t>(size_t{4} * c.pixels_w * c.pixels_h));
    CommitFixture f;
    f.commit([&](Cx&) {
      Element image = Element().key("img").image(pixels_content(pixels));
      if (c.width_given) image = std::move(image).width(50);
      if (c.height_given) image = std::move(image).height(40);
      // Start alignment keeps the root from stretching the image, so a side left unset can only
      // come from the ratio.
      return Element().key("root").align_items(AlignKeyword::start).child(std::move(image));
    });
    const RetainedNode& node = f.node("root/img");
    EXPECT_EQ(node.rare_or_empty().image_ratio_computed, c.computed);
    EXPECT_EQ(node.rare_or_empty().image_ratio, c.ratio);
    EXPECT_EQ(node.rect, c.rect);
  }
}

TEST(Flatten, QuietAndInertHoldForTheWholeSubtree) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .child(Element().key("quiet").no_animation().child(
            Element().key("loud").no_animation(false).child(Element().key("leaf"))))
        .child(Element().key("off").disabled().child(Element().key("on").disabled(false)))
        .child(Element().key("plain"));
  });
  struct Case {
    const char* path;
    uint8_t no_animation, inert;
  };
  // Both flags only add up on the way down: loud and on ask for false under a parent that has the
  // flag set, and still end up with 1. Siblings such as plain are not touched.
  const Case cases[] = {
      {"root", 0, 0},
      {"root/quiet", 1, 0},
      {"root/quiet/loud", 1, 0},
      {"root/quiet/loud/leaf", 1, 0},
      {"root/off", 0, 1},
      {"root/off/on", 0, 1},
      {"root/plain", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(f.node(c.path).no_animation, c.no_animation);
    EXPECT_EQ(f.node(c.path).inert, c.inert);
  }
  // The root has no parent to take the flag from, so its own wish has to count as well.
  CommitFixture root;
  root.commit([](Cx&) { return Element().key("r").no_animation(); });
  EXPECT_EQ(root.node("r").no_animation, 1);
}

// A node carries its element's own inheritable texts, else its parent's.
TEST(Flatten, InheritableTextsAreTheElementsOwnElseItsParents) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .child(Element()
                   .key("dark")
                   .inheritable("dark", "compact")
                   .child(Element().key("mid").child(Element()
                                                         .key("light")
                                                         .inheritable("light", std::nullopt)
                                                         .child(Element().key("leaf")))))
        .child(Element().key("plain"));
  });
  struct Case {
    const char* path;
    std::optional<InheritableTexts> texts;
  };
  // The two texts travel as one record. The element light gives only the first, and its second is
  // empty rather than the compact set further up: an element's own record replaces the inherited
  // one whole and is not merged with it. The leaf then inherits that replaced record.
  const Case cases[] = {
      {"root", std::nullopt},
      {"root/dark", InheritableTexts{"dark", "compact"}},
      {"root/dark/mid", InheritableTexts{"dark", "compact"}},
      {"root/dark/mid/light", InheritableTexts{"light", std::nullopt}},
      {"root/dark/mid/light/leaf", InheritableTexts{"light", std::nullopt}},
      {"root/plain", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(f.node(c.path).rare_or_empty().inheritable, c.texts);
  }
}

// Makes a 10 by 10 absolutely placed element whose anchor names the target by key. The extras are
// replaced by a fresh default record before the anchor is written, so whatever was in them before
// is gone; callers add curves or slide_content to the result afterwards.
Element anchored_to(std::string_view key, std::string_view target) {
  Element e = Element().key(key).size(10, 10).absolute(0, 0, std::nullopt, std::nullopt);
  AnchorSpec spec;
  spec.anchor_key = std::string(target);
  e.extras = Rc<ElementExtras>::make(default_extras());
  extras_make_mut(e.extras).anchor = spec;
  return e;
}

TEST(Flatten, CurvesAreTheElementsOwnElseItsAnchorsElseItsParents) {
  // Three different curves, so that taking them from the wrong node shows up in the comparison.
  const LayoutTransition quick{1, 0.1f, 0};
  const LayoutTransition slow{1, 0.9f, 0.2f};
  const LayoutTransition bouncy{1, 0.4f, 0.5f};
  CommitFixture f;
  f.commit([&](Cx&) {
    // One child for each source: plain has only its parent, pop finds the curves of button, own
    // has both an anchor and its own curves, and lost names a target that is not in the tree.
    return Element()
        .key("root")
        .transition_curves(quick, quick)
        .child(Element().key("plain").size(10, 10))
        .child(Element().key("button").size(10, 10).transition_curves(slow, bouncy))
        .child(anchored_to("pop", "button"))
        .child(std::move(anchored_to("own", "button")).transition_curves(bouncy, bouncy))
        .child(anchored_to("lost", "nothing"));
  });
  const RetainedNode& root = f.node("root");
  ASSERT_TRUE(root.curves);
  EXPECT_EQ(*root.curves, (TransitionCurves{quick, quick}));
  // Shared with the node they came from, not copied.
  EXPECT_EQ(&*f.node("root/plain").curves, &*root.curves);
  // Comparing addresses shows that the popup holds the very record of its anchor target, which
  // equal values alone would not prove.
  EXPECT_EQ(&*f.node("root/pop").curves, &*f.node("root/button").curves);
  EXPECT_EQ(*f.node("root/pop").curves, (TransitionCurves{slow, bouncy}));
  EXPECT_EQ(*f.node("root/own").curves, (TransitionCurves{bouncy, bouncy}));
  // With no target found, the search goes on to the parent, so lost ends with the root's record.
  EXPECT_EQ(&*f.node("root/lost").curves, &*root.curves);

  // An anchor target without curves ends the search: the parent's hold.
  CommitFixture g;
  g.commit([&](Cx&) {
    return Element()
        .key("root")
        .child(Element().key("bare").size(10, 10))
        .child(
            Element().key("box").transition_curves(quick, slow).child(anchored_to("pop", "bare")));
  });
  // Neither bare nor the root sets curves, so there is nothing for it to inherit.
  EXPECT_FALSE(g.node("root/bare").curves);
  // The popup sits inside box but is anchored to bare outside it. Finding no curves there, it
  // takes those of box, not an empty set.
  EXPECT_EQ(&*g.node("root/box/pop").curves, &*g.node("root/box").curves);
}

TEST(Flatten, AMemoisedSubtreeIsTakenOverOnlyUnderTheCurvesItWasBuiltUnder) {
  struct Case {
    const char* name;
    LayoutTransition next;
    size_t runs;
  };
  const LayoutTransition quick{1, 0.1f, 0};
  // The first case sets the same values again, which makes a new record, and still expects one
  // run: curves are compared by value, not by address. The second differs in one number and
  // expects none.
  const Case cases[] = {
      {"equal curves in a new record", quick, 1},
      {"other curves", LayoutTransition{1, 0.5f, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutTransition curve = quick;
    // The view reads curve by reference, so the change between the two commits reaches it. The
    // memo version stays 1, so the card's own element gives no reason to rebuild; only the curves
    // around it differ.
    const auto view = [&](Cx&) {
      return Element().key("root").transition_curves(curve, curve).child(memo("card", 1, [] {
        return Element().key("card").size(20, 20);
      }));
    };
    CommitFixture f;
    f.commit(view);
    curve = c.next;
    const CommitInput again = build_commit_input(f.window, view);
    EXPECT_EQ(again.reuse_runs.size(), c.runs);
  }
}

TEST(Flatten, PaintFlagsAreTheElementsOwnAndNotHandedDown) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").child(Element()
                                           .key("card")
                                           .cache_root()
                                           .escape()
                                           .presence(PresenceSpec{})
                                           .child(Element().key("inner").size(5, 5)));
  });
  const RetainedNode& card = f.node("root/card");
  EXPECT_EQ(card.escape, 1);
  EXPECT_EQ(card.cache_root, 1);
  EXPECT_EQ(card.presence_tracked, 1);
  const RetainedNode& inner = f.node("root/card/inner");
  // With flags of 0 or 1 the sum is 0 only when none of them is set.
  EXPECT_EQ(inner.escape + inner.cache_root + inner.presence_tracked, 0);
  EXPECT_EQ(f.node("root").escape + f.node("root").cache_root + f.node("root").presence_tracked, 0);
}

// A row of a virtual stack hands its content the first mode, or the second
// when it slides its content; inside that content an element that slides its
// own takes the second, and an anchored element leaves the row's motion.
TEST(Flatten, RowsHandTheirContentAMotionModeThatAnchorsLeave) {
  CommitFixture f;
  f.commit([](Cx&) {
    // Each row holds one element per rule: a with b below it for plain inheritance, own with deep
    // for an element that slides its content, pop for an anchor alone and fly for an anchor that
    // also slides its content. The row's height of 40 is the one given to virtualize.
    const auto row = [](std::string_view key) {
      return Element()
          .key(key)
          .height(40)
          .fill_width()
          .child(Element().key("a").size(10, 10).child(Element().key("b").size(5, 5)))
          .child(Element().key("own").size(10, 10).slide_content().child(
              Element().key("deep").size(5, 5)))
          .child(anchored_to("pop", "a"))
          .child(std::move(anchored_to("fly", "a")).slide_content());
    };
    return test::in_list_viewport(test::growing_list()
                                      .virtualize(40)
                                      .child(row("plain"))
                                      .child(row("sliding").slide_content()));
  });
  using M = LayoutMotionMode;
  struct Case {
    const char* path;
    M mode;
  };
  // The mode is meant for the content, so a row itself stays outside_rows even when it slides. An
  // anchored element leaves the motion only where it would otherwise be flagged: pop keeps
  // row_content in the plain row and becomes outside_rows in the sliding one, while fly brings the
  // flag along and is outside in both.
  const Case cases[] = {
      {"root/view", M::outside_rows},
      {"root/view/list/plain", M::outside_rows},
      {"root/view/list/plain/a", M::row_content},
      {"root/view/list/plain/a/b", M::row_content},
      {"root/view/list/plain/own", M::flagged_row_content},
      {"root/view/list/plain/own/deep", M::flagged_row_content},
      {"root/view/list/plain/pop", M::row_content},
      {"root/view/list/plain/fly", M::outside_rows},
      {"root/view/list/sliding", M::outside_rows},
      {"root/view/list/sliding/a", M::flagged_row_content},
      {"root/view/list/sliding/a/b", M::flagged_row_content},
      {"root/view/list/sliding/own", M::flagged_row_content},
      {"root/view/list/sliding/pop", M::outside_rows},
      {"root/view/list/sliding/fly", M::outside_rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(f.node(c.path).mode, c.mode);
  }
  // Outside a row the setting changes nothing.
  CommitFixture g;
  // Both levels slide their content here, but with no virtual stack above them the mode of b stays
  // at outside_rows.
  g.commit([](Cx&) {
    return Element().key("root").slide_content().child(
        Element().key("a").slide_content().child(Element().key("b")));
  });
  EXPECT_EQ(g.node("root/a/b").mode, M::outside_rows);
}

// The child that ends the list makes no node, nor do the children after it,
// whether or not the element comes from a memo scope.
TEST(Flatten, TheChildThatEndsTheListLeavesItAndWhatFollowsOut) {
  for (const bool memoised : {false, true}) {
    SCOPED_TRACE(memoised ? "memoised" : "built");
    const auto card = [] {
      return Element()
          .key("card")
          .child(block("a", 5, 5))
          .child(block("b", 5, 5))
          .child(end_of_children())
          .child(block("c", 5, 5));
    };
    CommitFixture f;
    f.commit([&](Cx&) {
      return Element()
          .key("root")
          .child(memoised ? memo("card", 1, card) : card())
          .child(block("after", 5, 5));
    });
    // The marker cuts off only the list it stands in: c is left out, but after, the card's next
    // sibling, still gets its node. The marker has no path of its own either.
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"root", "root/card", "root/card/a",
                                                   "root/card/b", "root/after"}));
  }
}

// A text box's text is its model's: flatten leaves a field's secret as the
// model shows it, keeps a single-line field on one line whatever its text
// asks, and never lets a field be a live text.
TEST(Flatten, AFieldsTextIsItsModels) {
  const std::string four = "\u2022\u2022\u2022\u2022";
  std::string twelve;
  // A bullet takes several bytes in UTF-8, so the text is built by appending strings, not by
  // repeating a single char.
  for (int i = 0; i < 12; ++i) twelve += "\u2022";
  struct Case {
    const char* name;
    bool secure, revealed, multi_line;
    std::string shown;
  };
  // Masking applies only while the field is secure and not revealed. The same four letters are
  // expected as four bullets on one line but as twelve in several-line mode, so the length of the
  // masked text must not be taken for the length of the model's.
  const Case cases[] = {
      {"plain", false, false, false, "abcd"},
      {"secret shown", true, true, false, "abcd"},
      {"secret masked", true, false, false, four},
      {"long secret masked", true, false, true, twelve},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditModel model = edit_model_from_str("abcd");
    if (c.secure) edit_set_secure(model, true);
    model.set_line_mode(c.multi_line ? EditLineMode::multi_line : EditLineMode::single_line);
    model.revealed = c.revealed;
    CommitFixture f;
    f.commit([&](Cx&) {
      return Element().key("root").child(
          text_box_element(model, TextStyle{}).key("field").size(200, 40));
    });
    EXPECT_EQ(f.node("root/field").text->text, c.shown);
  }
}

TEST(Flatten, ASingleLineFieldNeverWraps) {
  for (const bool single : {true, false}) {
    SCOPED_TRACE(single ? "single line" : "several lines");
    EditModel model = edit_model_from_str("a long line of text that does not fit");
    CommitFixture f;
    f.commit([&](Cx&) {
      Element field = text_box_element(model, TextStyle{}).key("field").size(40, 200);
      if (single) field = std::move(field).single_line();
      // wrap() comes last in both cases. If the last call simply won, the single-line field would
      // wrap too.
      return Element().key("root").child(std::move(field).wrap());
    });
    EXPECT_EQ(f.node("root/field").text->wrap, !single);
  }
}

TEST(Flatten, AFieldIsNeverALiveText) {
  EditModel model = edit_model_from_str("12:00");
  CommitFixture f;
  // The commit has to run inside the macro: the death test runs it in a child process, so the
  // abort does not end the test program.
  EXPECT_DEATH(f.commit([&](Cx&) {
    Element field = text_box_element(model, TextStyle{}).key("field").single_line();
    // The binding is written straight into the field's text. The field is already single-line, so
    // what the check refuses here is that a field is not plain text.
    element_text_make_mut(field.text).live_text = LiveTextBinding{};
    return Element().key("root").child(std::move(field));
  }),
               "live_text requires plain single-line text; use truncate_fade for overflow");
}

}  // namespace
}  // namespace oskel
