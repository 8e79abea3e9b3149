// Texts cut to a width or clamped to a line limit, with real fonts.

#include "commit/commit_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "commit_fixture.h"
#include "oskel-text/cached_layout.h"
#include "oskel/constructors.h"
#include "oskel/element.h"

namespace oskel {
namespace {

// Checks how text is cut to a width, clamped to a line count, laid out from a shared source or
// changed before layout. Some tests call the cutting and keying functions on a bare ElementText.
// Others put the text in a RetainedNode, lay it out, and read back the layout, the cut range and
// the truncated flag that the call left on the node. Two go through a whole commit with
// CommitFixture. Where an exact fit matters, the limit is measured with the same fonts, so it
// follows the font instead of a fixed number.
struct TextFixture {
  std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  TextLayoutCache cache;
  // Points at the two members above, so it must be declared after them, and a copied or moved
  // fixture would still refer to the old cache.
  TextCx cx{ts.get(), &cache};

  // Measures on one unbroken line straight from the text system. The fixture's cache is not
  // passed, so measuring adds no entry to the count that the caching test checks.
  float width_of(std::string_view text) {
    return transient_text_layout(*ts, text, TextStyle{}, 1)->width;
  }

  // Rebuilds the visible string from the byte range the cut removes: the head up to cut_start, an
  // ellipsis, then the tail from cut_end. For "abcdef" with the range 3 to 4 this gives "abc", the
  // ellipsis and "ef".
  std::string shown(const ElementText& t, const TruncatedLayout& cut) {
    return t.text.substr(0, cut.cut_start) + "\u2026" + t.text.substr(cut.cut_end);
  }
};

// Mode 0 keeps the head of the text, 1 keeps both ends and 2 keeps the tail.
ElementText text_of(std::string text, uint8_t mode = 0) {
  ElementText t;
  t.text = std::move(text);
  t.truncate = true;
  t.truncate_mode = mode;
  return t;
}

TEST(CommitText, MiddleTruncationGivesTheHeadTheOddCluster) {
  TextFixture f;
  const ElementText t = text_of("abcdef", 1);
  // Room for five of the six clusters splits into three before the ellipsis and two after, so only
  // "d" goes. With four the halves are even and "cd" goes.
  TruncatedLayout five = truncate_text_to_width(f.cx, t, 1, f.width_of("abc\u2026ef"));
  EXPECT_EQ(f.shown(t, five), "abc\u2026ef");
  TruncatedLayout four = truncate_text_to_width(f.cx, t, 1, f.width_of("ab\u2026ef"));
  EXPECT_EQ(f.shown(t, four), "ab\u2026ef");
}

TEST(CommitText, WhiteSpaceNextToTheCutGoes) {
  TextFixture f;
  const ElementText t = text_of("hello world");
  // The limit has room for the space after "hello", so a cut by width alone would leave it before
  // the ellipsis. The expected range starts at byte 5, not 6.
  const TruncatedLayout cut = truncate_text_to_width(f.cx, t, 1, f.width_of("hello \u2026"));
  EXPECT_EQ(f.shown(t, cut), "hello\u2026");
  const ElementText tail = text_of("hello world", 2);
  const TruncatedLayout start = truncate_text_to_width(f.cx, tail, 1, f.width_of("\u2026world"));
  EXPECT_EQ(f.shown(tail, start), "\u2026world");
}

TEST(CommitText, FittingTextIsNeverCutAndCutsAreCached) {
  TextFixture f;
  RetainedNode node;
  node.text = Rc<ElementText>::make(text_of("hello world"));
  // A text wider than its box by less than half a unit still counts as fitting, so rounding of the
  // box does not bring up an ellipsis.
  layout_element_text(f.cx, node, f.width_of("hello world") - 0.4f, 1);
  EXPECT_FALSE(node.text_truncated);
  layout_element_text(f.cx, node, 40, 1);
  EXPECT_TRUE(node.text_truncated);
  ASSERT_EQ(f.cache.entries.size(), 1u);
  const TextLayout first = node.text_layout;
  // A new generation makes a cache hit observable: the same layout object must come back, and its
  // entry must be stamped with the new generation.
  ++f.ts->generation;
  layout_element_text(f.cx, node, 40, 1);
  // Compares addresses, since a layout computed again would have equal contents but be another
  // object.
  EXPECT_EQ(&*node.text_layout, &*first);
  EXPECT_EQ(f.cache.entries.begin()->second.stamp, f.ts->generation);
}

TEST(CommitText, ATextChangedBetweenCommitsIsLaidOutInItsBoxLessItsInsets) {
  TextFixture f;
  RetainedNode node;
  node.text = Rc<ElementText>::make(text_of("hello world"));
  node.rect = {0, 0, 50, 20};
  // The first and third insets are the horizontal ones: 50 - 6 - 4 leaves the width of 40 expected
  // below.
  node.insets = {6, 0, 4, 0};
  relayout_text_in_box(f.cx, node, 1);
  EXPECT_TRUE(node.text_truncated);
  EXPECT_EQ(node.text_layout_width, 40);
  element_text_make_mut(node.text).text = "hi";
  // Puts a fit result on the node by hand, so the check below proves that the relayout clears it.
  node.text_fit.emplace();
  relayout_text_in_box(f.cx, node, 1);
  EXPECT_FALSE(node.text_truncated);
  EXPECT_FALSE(node.text_fit);
  ASSERT_TRUE(node.text_layout);
  EXPECT_FLOAT_EQ(node.text_layout->width, f.width_of("hi"));
  // Insets wider than the box leave no room, not a negative one.
  node.insets = {30, 0, 30, 0};
  relayout_text_in_box(f.cx, node, 1);
  EXPECT_EQ(node.text_layout_width, 0);
  // Nor does a box whose width is not a number.
  node.insets = {};
  node.rect[2] = NAN;
  relayout_text_in_box(f.cx, node, 1);
  EXPECT_EQ(node.text_layout_width, 0);
}

TEST(CommitText, LineLimitEndsTheLastLineWithAnEllipsis) {
  TextFixture f;
  RetainedNode node;
  ElementText t;
  t.text = "one\ntwo\nthree\nfour\nfive";
  t.wrap = true;
  t.max_lines = 2;
  node.text = Rc<ElementText>::make(std::move(t));
  layout_element_text(f.cx, node, 300, 1);
  ASSERT_TRUE(node.text_truncated);
  EXPECT_EQ(node.text_layout->lines.size(), 2u);
  // A clamp at the line limit removes everything to the end of the text. The cut starts at byte 7,
  // after "two", so the newline there goes too and the ellipsis stays on the second line.
  EXPECT_EQ(node.text_cut.second, node.text->text.size());
  EXPECT_EQ(node.text->text.substr(0, node.text_cut.first), "one\ntwo");
}

// Within its line limit a line wider than the box is still cut.
TEST(CommitText, ALastLineWiderThanTheBoxIsClampedUnderALargerLimit) {
  TextFixture f;
  RetainedNode node;
  ElementText t;
  // One word with no place to break, so wrapping leaves a single line and the limit of five is
  // never reached. Only the width can cause the cut.
  t.text = "abcdefghijklmnopqrstuvwxyz";
  t.wrap = true;
  t.max_lines = 5;
  node.text = Rc<ElementText>::make(std::move(t));
  layout_element_text(f.cx, node, 60, 1);
  ASSERT_TRUE(node.text_truncated);
  ASSERT_EQ(node.text_layout->lines.size(), 1u);
  EXPECT_LE(node.text_layout->width, 60.5f);
  EXPECT_GT(node.text_cut.first, 0u);
  EXPECT_EQ(node.text_cut.second, node.text->text.size());
}

// A segment shows its shared source's layout; the closing entry of the
// source's table begins no segment, so that element shows its own text.
TEST(CommitText, OnlyASegmentStartTakesTheSharedSourcesLayout) {
  TextFixture f;
  const auto source = std::make_shared<const std::string>("ab");
  // Lays out one element of the two-byte source, starting at the given byte offset. Offset 2 is
  // the end of "ab", where no segment begins.
  const auto segment = [&](uint32_t at, std::string own) {
    RetainedNode node;
    ElementText t;
    t.text = std::move(own);
    t.shared_source = SharedTextSource{source, 7};
    t.segment_key = at;
    node.text = Rc<ElementText>::make(std::move(t));
    layout_element_text(f.cx, node, 100, 1);
    return node;
  };
  const RetainedNode first = segment(0, "a");
  ASSERT_TRUE(first.text_source && first.text_layout);
  EXPECT_EQ(&*first.text_layout, &*first.text_source->layout);
  // Its own text differs in length from the source, so taking the source's layout by mistake would
  // show as 2 bytes where 3 are expected.
  const RetainedNode closing = segment(2, "xyz");
  EXPECT_FALSE(closing.text_source);
  ASSERT_TRUE(closing.text_layout);
  EXPECT_EQ(closing.text_layout->text_length, 3u);
  EXPECT_FLOAT_EQ(closing.text_layout->width, f.width_of("xyz"));
}

// Letters that each are an element of their own, set from one source, sit
// as the source's kerning puts them: the row is as wide as the whole word.
TEST(CommitText, ClustersOfOneSourceLineUpAsTheSourceIsKerned) {
  TextFixture f;
  // Without kerning between the two letters, the narrower first box checked below could not be
  // told from a plain one.
  ASSERT_LT(f.width_of("AV"), f.width_of("A") + f.width_of("V"));  // Inter kerns the pair
  const SharedTextSource source{std::make_shared<const std::string>("AV"), 41};
  CommitFixture window;
  window.commit([&](Cx&) {
    return Element().key("root").fill().child(
        Element()
            .key("word")
            .row()
            .child(text_element("A").key("a").shared_source(source, 0))
            .child(text_element("V").key("v").shared_source(source, 1)));
  });
  const RetainedNode& a = window.node("root/word/a");
  const RetainedNode& v = window.node("root/word/v");
  ASSERT_TRUE(a.text_source && v.text_source);
  EXPECT_EQ(&*a.text_source, &*v.text_source);  // shaped once for both
  // The V starts where the kerned pair puts it, not after a whole A.
  EXPECT_LT(a.rect[2], f.width_of("A") - 0.25);
  EXPECT_FLOAT_EQ(v.rect[0], a.rect[0] + a.rect[2]);
  // The row takes the shaped width rounded up to a whole unit. Subtracting 0.001 first keeps float
  // noise from adding a unit: 20.0004 gives 20, while 20.3 gives 21.
  EXPECT_FLOAT_EQ(a.rect[2] + v.rect[2], std::ceil(f.width_of("AV") - 0.001f));
}

TEST(CommitText, AWrappedTextTakesTheAlignmentItsElementSets) {
  struct Case {
    bool wrap;
    std::optional<TextAlign> align;
    TextAlignment laid_out;
  };
  const Case cases[] = {
      {true, std::nullopt, TextAlignment::Start},
      {true, TextAlign::center, TextAlignment::Middle},
      {true, TextAlign::end, TextAlignment::End},
      {true, TextAlign::start, TextAlignment::Start},
      {false, TextAlign::center, TextAlignment::Start},  // one line always starts
  };
  for (const Case& c : cases) {
    Element e = text_element("one two three");
    if (c.wrap) e = std::move(e).wrap();
    if (c.align) e = std::move(e).text_align(*c.align);
    ASSERT_TRUE(e.text);
    EXPECT_EQ(text_alignment(*e.text), c.laid_out) << c.wrap << " " << int(c.align.has_value());
  }
}

// A text that asks for upper case is shown, measured and laid out upper-cased,
// its runs moved onto the longer text; the view's own record keeps its text.
TEST(CommitText, ACaseTransformIsShownWithItsRunsMoved) {
  CommitFixture f;
  Element word = text_element("stra\u00dfe!");
  {
    ElementText& t = element_text_make_mut(word.text);
    t.transform = TextTransform::Upper;
    StyleRun bold;
    bold.start = 4;
    bold.end = 6;  // the sharp s
    bold.weight = 700;
    t.runs = {bold};
  }
  // A second handle to the same record, so a commit that upper-cased the text in place would be
  // seen through it.
  const Rc<ElementText> kept = word.text;
  f.commit([&word](Cx&) { return Element().key("r").child(word.clone().key("w")); });
  const RetainedNode& node = f.node("r/w");
  ASSERT_TRUE(node.text && node.text_layout);
  EXPECT_EQ(node.text->text, "STRASSE!");
  ASSERT_EQ(node.text->runs.size(), 1u);
  // The sharp s takes two bytes in UTF-8 and becomes the two letters "SS", so the run still covers
  // bytes 4 to 6 and the whole text stays 8 bytes long.
  EXPECT_EQ(std::pair(node.text->runs[0].start, node.text->runs[0].end), std::pair(4u, 6u));
  ASSERT_TRUE(node.text->source);
  EXPECT_EQ(node.text->source->text, "stra\u00dfe!");
  EXPECT_EQ(node.text_layout->lines.back().text_end, 8u);
  EXPECT_EQ(kept->text, "stra\u00dfe!");
}

TEST(CommitText, SecureTextHasNoTruncationKey) {
  ElementText t = text_of("secret");
  // The same arguments give a key while the text is not secure, so the missing key below comes
  // from the flag alone.
  EXPECT_TRUE(truncation_key(t, 0, 0, 0, 1, 100));
  t.secure = true;
  EXPECT_FALSE(truncation_key(t, 0, 0, 0, 1, 100));
}

TEST(CommitText, AFieldsDisplayTextReplacesItsTextAndItsPrecomputedKey) {
  ElementText t = text_of("draft");
  t.precomputed_key_valid = true;
  t.precomputed_key = 42;
  t.precomputed_key_scale = 1;
  set_element_display_text(t, "draft \u2014 typed");
  EXPECT_EQ(t.text, "draft \u2014 typed");
  // Laid out under the old key, the field would show its old text.
  EXPECT_FALSE(t.precomputed_key_valid);
}

TEST(CommitText, RunsFollowTheCut) {
  const auto run = [](uint32_t s, uint32_t e) {
    StyleRun r;
    r.start = s;
    r.end = e;
    return r;
  };
  std::vector<StyleRun> out;
  // Bytes 4 to 10 give way to an ellipsis of three bytes, at 4 to 7. Offsets up to the cut stay,
  // those from its end move back by 3, and those inside it land at 7. So 12 to 14 becomes 9 to 11,
  // and 1 to 6 becomes 1 to 7, covering the ellipsis. A run wholly inside, 5 to 8, becomes the
  // empty 7 to 7 but keeps its place in the list.
  remap_text_runs(4, 10, {run(0, 2), run(12, 14), run(2, 12), run(5, 8), run(1, 6), run(6, 11)},
                  out);
  const std::vector<std::pair<uint32_t, uint32_t>> expected{{0, 2}, {9, 11}, {2, 9},
                                                            {7, 7}, {1, 7},  {7, 8}};
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(std::make_pair(out[i].start, out[i].end), expected[i]) << i;
  }
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(CommitText, SmallEditsOfATextMarkItsOldLayoutsForEviction) {
  // A key of 0 leaves the node without a valid precomputed key, as for both new nodes here.
  const auto node = [](NodeId id, std::string text, uint64_t key) {
    RetainedNode n;
    n.node_id = id;
    ElementText t;
    t.text = std::move(text);
    t.precomputed_key_valid = key != 0;
    t.precomputed_key = key;
    t.precomputed_key_scale = 1;
    n.text = Rc<ElementText>::make(std::move(t));
    return n;
  };
  NodeList old_nodes, new_nodes;
  // Node 1 gains a single letter, so it counts as a small edit and its old key 11 is marked. Node
  // 2 goes from "Save" to "Cancel", which shares too little, and key 22 is left alone.
  old_nodes.push_back(node(1, "a long note about the meeting", 11));
  old_nodes.push_back(node(2, "Save", 22));
  new_nodes.push_back(node(1, "a long note about the meetings", 0));
  new_nodes.push_back(node(2, "Cancel", 0));
  NodeIdMap index;
  // Maps a node's id to its position in the list: id 1 is at 0 and id 2 at 1.
  index.insert_or_assign(1, 0);
  index.insert_or_assign(2, 1);
  TextLayoutCache cache;
  release_edited_text_layouts(old_nodes, new_nodes, index, cache, {});
  EXPECT_EQ(cache.evicted, (std::unordered_set<uint64_t>{11}));
}

}  // namespace
}  // namespace oskel
