// Selection highlights: the window selection's bytes of a text and a
// focused edit field's own selection, as rounded rectangles under the text.

#include "selection/selection_paint.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-text/cached_layout.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_model.h"

namespace oskel {
namespace {

struct SelectionFixture {
  std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  RetainedNode node;
  PaintList list;
  SelectionPaint p;

  explicit SelectionFixture(std::string text) {
    ElementText t;
    t.text = std::move(text);
    TextLayoutRequest request;
    request.text = t.text;
    request.style = t.style;
    node.text_layout = cached_text_layout(*ts, request);
    node.text = Rc<ElementText>::make(std::move(t));
    p.origin = {10, 20};
    p.scale = 2;
  }
};

TEST(SelectionPaint, TheWindowSelectionOfANodeIsOneRectPerLinePiece) {
  SelectionFixture f("one two\nthree");
  const std::vector<SelectedRange> selected{{3, 0, 5}, {7, 4, 11}};
  paint_selection_highlight(f.list, f.node, 7, selected, f.p);
  ASSERT_EQ(f.list.instances.size(), 2u);  // "two" and "thr" on two lines
  const Instance& first = f.list.instances[0];
  EXPECT_EQ(first.kind(), InstanceKind::rounded_rect);
  EXPECT_GT(first.rect.x, 10.0f);
  EXPECT_EQ(first.radii, (Vec4{4, 4, 4, 4}));  // two points at scale 2
  EXPECT_LT(first.rect.y, f.list.instances[1].rect.y);
  // Premultiplied selection colour.
  const Color c = f.node.text->edit_colors.selection;
  EXPECT_NEAR(first.fill.x, c.r * c.a, 1e-6f);
  EXPECT_NEAR(first.fill.w, c.a, 1e-6f);

  f.list.clear();
  paint_selection_highlight(f.list, f.node, 4, selected, f.p);  // nothing of this node
  EXPECT_TRUE(f.list.instances.empty());
}

TEST(SelectionPaint, AFocusedFieldShowsItsOwnSelectionUnlessComposing) {
  SelectionFixture f("hello world");
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  f.node.edit = RetainedEdit(new EditModel(edit_model_from_str("hello world")));
  runtime.tree.nodes.push_back(std::move(f.node));
  EditModel& model = *runtime.tree.nodes[0].edit;
  struct Case {
    bool focused;
    uint64_t anchor, caret;
    size_t rects;
  };
  for (const Case c :
       {Case{true, 6, 11, 1}, Case{true, 11, 6, 1}, Case{true, 3, 3, 0}, Case{false, 6, 11, 0}}) {
    f.list.clear();
    model.focused = c.focused;
    model.anchor = c.anchor;
    model.caret = c.caret;
    paint_edit_selection(f.list, runtime, 0, f.p);
    EXPECT_EQ(f.list.instances.size(), c.rects) << c.anchor << "-" << c.caret;
  }
  f.list.clear();
  model.focused = true;
  model.anchor = 0;
  model.caret = 5;
  model.composition = EditComposition{};
  paint_edit_selection(f.list, runtime, 0, f.p);
  EXPECT_TRUE(f.list.instances.empty());
}

// The input method's text shows underlined, one point at the foot of the
// line, in the text colour, and hides the selection it replaces.
TEST(SelectionPaint, AComposedTextIsUnderlinedInTheTextColour) {
  SelectionFixture f("abcd");  // "ab" typed, "cd" composing after it
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  f.node.edit = RetainedEdit(new EditModel(edit_model_from_str("ab")));
  runtime.tree.nodes.push_back(std::move(f.node));
  EditModel& model = *runtime.tree.nodes[0].edit;
  model.focused = true;
  model.anchor = model.caret = 2;
  model.composition = EditComposition{"cd", std::nullopt};
  f.p.text_color = Color{0, 0, 1, 0.5f};
  paint_edit_selection(f.list, runtime, 0, f.p);
  ASSERT_EQ(f.list.instances.size(), 1u);
  const Instance& line = f.list.instances[0];
  std::vector<RangeRect> cd, ab;
  layout_range_rects(*runtime.tree.nodes[0].text_layout, 2, 4, cd);
  layout_range_rects(*runtime.tree.nodes[0].text_layout, 0, 2, ab);
  ASSERT_EQ(cd.size(), 1u);
  EXPECT_EQ(line.kind(), InstanceKind::rounded_rect);
  EXPECT_EQ(line.rect, (Vec4{cd[0].x0 + 10, cd[0].y1 + 20 - 2, cd[0].x1 - cd[0].x0, 2}));
  EXPECT_GE(line.rect.x, ab[0].x1 + 10 - 0.01f);  // under "cd", not "ab"
  EXPECT_EQ(line.fill, (Vec4{0, 0, 0.5f, 0.5f}));
  // A masked field shows bullets: no underline under bytes it does not show.
  f.list.clear();
  model.secure = true;
  paint_edit_selection(f.list, runtime, 0, f.p);
  EXPECT_TRUE(f.list.instances.empty());
}

// A field drawn at half size keeps its composition underline one point
// high, at the bottom of the drawn line, while the text shrinks.
TEST(SelectionPaint, AZoomedFieldsCompositionUnderlineStaysOnePointHigh) {
  constexpr float kWindowScale = 2;
  CommitFixture f(300, 100, kWindowScale);
  f.commit([](Cx&) {
    EditModel model = edit_model_from_str("ab");
    model.anchor = model.caret = 2;
    model.composition = EditComposition{"cd", std::nullopt};
    return Element().key("root").fill().child(
        Element().key("z").size(200, 40).element_scale(0.5f).child(
            text_box_element(model, TextStyle{}).key("f").color(Color{0, 0, 1, 1})));
  });
  for (const RetainedNode& n : f.window.tree.nodes) {
    if (n.path.ends_with("/f")) f.window.focus.focused_path = n.path;
  }
  build_paint(f.window);
  std::vector<Vec4> bars;
  Vec4 glyphs{1e9f, 1e9f, -1e9f, -1e9f};  // min x, min y, max x, max y
  for (const Instance& i : f.window.paint.list.instances) {
    // The caret, in the text colour too, stands upright.
    if (i.kind() == InstanceKind::rounded_rect && i.fill == Vec4{0, 0, 1, 1} && i.rect.z > i.rect.w)
      bars.push_back(i.rect);
    if (i.kind() == InstanceKind::glyph) {
      glyphs = {std::min(glyphs.x, i.rect.x), std::min(glyphs.y, i.rect.y),
                std::max(glyphs.z, i.rect.x + i.rect.z), std::max(glyphs.w, i.rect.y + i.rect.w)};
    }
  }
  // The composed text is underlined once, by its own bar, a point high.
  EXPECT_EQ(bars.size(), 1u);
  const auto composed =
      std::find_if(bars.begin(), bars.end(), [&](const Vec4& r) { return r.w == kWindowScale; });
  ASSERT_NE(composed, bars.end());
  // Under the drawn "cd": inside the glyphs' drawn extent, not the resting one.
  EXPECT_GT(composed->x, glyphs.x);
  EXPECT_LE(composed->x + composed->z, glyphs.z + 1);
  EXPECT_GT(composed->y, glyphs.y);
}

}  // namespace
}  // namespace oskel
