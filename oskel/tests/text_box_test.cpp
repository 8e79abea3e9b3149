#include <gtest/gtest.h>

#include "oskel/edit_marks.h"
#include "oskel/edit_splice.h"
#include "oskel/view.h"

namespace oskel {
namespace {

EditModel model_with(std::string text, std::vector<EditMark> marks = {}) {
  EditModel m = edit_model_from_str(text);
  m.marks = std::move(marks);
  return m;
}

StyleRun run(uint32_t start, uint32_t end) {
  StyleRun r;
  r.start = start;
  r.end = end;
  return r;
}

TextStyle weighted(float weight) {
  TextStyle s;
  s.weight = weight;
  return s;
}

TEST(TextBox, EmptyModelGivesEmptyTables) {
  Element box = text_box_element(edit_model_from_str(""), TextStyle{});
  EXPECT_EQ(box.kind, "textbox");
  ASSERT_TRUE(box.text && box.edit_binding);
  EXPECT_EQ(box.text->text, "");
  EXPECT_TRUE(box.text->runs.empty());
  EXPECT_TRUE(box.text->line_kinds.empty());
  EXPECT_TRUE(box.text->wrap);
  EXPECT_EQ(box.secure, 0);
}

TEST(TextBox, StrongMarkAddsTwoHundredFiftyClampedToSixHundredToNineHundred) {
  const struct { float base, expected; } cases[] = {{700, 900}, {400, 650}, {300, 600}};
  for (auto c : cases) {
    Element box =
        text_box_element(model_with("bold", {{MarkKind::strong, "", 0, 4}}), weighted(c.base));
    ASSERT_EQ(box.text->runs.size(), 1u) << c.base;
    EXPECT_EQ(box.text->runs[0].weight, c.expected) << c.base;
  }
}

TEST(TextBox, LinkMarkGivesAnUnderlinedRunAndALinkSpan) {
  Element box = text_box_element(
      model_with("see docs", {{MarkKind::link, "https://example.org", 4, 8}}), TextStyle{});
  ASSERT_EQ(box.text->runs.size(), 1u);
  const StyleRun& run = box.text->runs[0];
  EXPECT_EQ(run.start, 4u);
  EXPECT_EQ(run.end, 8u);
  const Color link = box.text->edit_colors.link;
  EXPECT_EQ(run.color, link);
  EXPECT_EQ(run.underline, with_alpha(link, 0.65f));
  ASSERT_EQ(box.text->links.size(), 1u);
  EXPECT_EQ(box.text->links[0].name, "link");
  EXPECT_EQ(box.text->links[0].text, "https://example.org");
  EXPECT_FALSE(box.text->links[0].key);
}

TEST(TextBox, UnderlineWithoutColourTakesTheTextColour) {
  Element box =
      text_box_element(model_with("under", {{MarkKind::underline, "", 0, 5}}), TextStyle{});
  EXPECT_EQ(box.text->runs[0].underline, kWhite);
  // A colour change resynchronises at once.
  box = std::move(box).color({1, 0, 0, 1});
  EXPECT_EQ(box.text->runs[0].underline, (Color{1, 0, 0, 1}));
}

TEST(TextBox, StrikeIsARangeNotARun) {
  Element box = text_box_element(model_with("gone", {{MarkKind::strike, "", 1, 3}}), TextStyle{});
  EXPECT_TRUE(box.text->runs.empty());
  ASSERT_EQ(box.text->strike_spans.size(), 1u);
  EXPECT_EQ(box.text->strike_spans[0].start, 1u);
  EXPECT_EQ(box.text->strike_spans[0].end, 3u);
}

TEST(TextBox, CompositionReplacingAThreeLineSelectionLeavesOneLineEntry) {
  EditModel m = edit_model_from_str("one\ntwo\nthree");
  m.line_kinds = {line_entry(LineKind::bullet, 1), line_entry(LineKind::quote),
                  line_entry(LineKind::paragraph)};
  m.anchor = 1;
  m.caret = 11;
  m.composition = EditComposition{"XY", std::nullopt};
  Element box = text_box_element(m, TextStyle{});
  EXPECT_EQ(box.text->text, "oXYee");
  ASSERT_EQ(box.text->line_kinds.size(), 1u);
  EXPECT_EQ(box.text->line_kinds[0], line_entry(LineKind::bullet, 1));
  // The composition takes no mark of its own: the paint underlines it once.
  for (const StyleRun& r : box.text->runs) EXPECT_FALSE(r.underline);
}

TEST(TextBox, MarksAroundACompositionShiftPastIt) {
  EditModel m = model_with("abcdef", {{MarkKind::em, "", 0, 6}});
  m.anchor = m.caret = 3;
  m.composition = EditComposition{"ZZZZ", std::nullopt};
  Element box = text_box_element(m, TextStyle{});
  EXPECT_EQ(box.text->text, "abcZZZZdef");
  std::vector<std::pair<uint32_t, uint32_t>> italic;
  for (const StyleRun& r : box.text->runs)
    if (r.italic) italic.emplace_back(r.start, r.end);
  // "abc" and "def" italic; the composition carries none of their marks.
  EXPECT_EQ(italic, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {7, 10}}));
}

// A code line takes the code style of a code mark; the stronger shade is the
// box the paint puts behind the whole code paragraph.
TEST(TextBox, CodeLinesGetACodeRunOverTheWholeLine) {
  EditModel m = edit_model_from_str("x = 1\nplain");
  m.line_kinds = {line_entry(LineKind::code), line_entry(LineKind::paragraph)};
  m.marks = {EditMark{MarkKind::code, "", 6, 9}};
  Element box = text_box_element(m, TextStyle{});
  ASSERT_EQ(box.text->runs.size(), 2u);
  const StyleRun& line = box.text->runs[0];
  const StyleRun& mark = box.text->runs[1];
  EXPECT_TRUE(line.monospace && mark.monospace);
  EXPECT_EQ(line.end, 5u);
  EXPECT_EQ(line.background_radius, 2.0f);
  const Color code = box.text->edit_colors.code_background;
  EXPECT_EQ(code, (Color{0.1086394f, 0.1265462f, 0.1588609f, 0.12f}));
  EXPECT_EQ(line.background, code);
  EXPECT_EQ(mark.background, code);
  EXPECT_EQ(box.text->edit_colors.code_block_color,
            (Color{0.14653283f, 0.16828993f, 0.20715415f, 0.16f}));
  EXPECT_EQ(box.text->line_kinds.size(), 2u);
}

TEST(TextBox, GivenColoursReachTheMarksAndTheShownText) {
  EditModel m = model_with("see docs", {{MarkKind::link, "https://example.org", 4, 8}});
  const Color underline{0.9f, 0.5f, 0.1f, 1.0f};
  EditColors colors;
  colors.link_underline_color = underline;
  colors.marker_color = Color{1, 0, 0, 1};
  colors.quote_bar_color = Color{0, 1, 0, 1};
  Element box = text_box_element(m, TextStyle{}).edit_colors(colors);
  ASSERT_EQ(box.text->runs.size(), 1u);
  EXPECT_EQ(box.text->runs[0].color, colors.link);
  EXPECT_EQ(box.text->runs[0].underline, with_alpha(underline, 0.65f));
  EXPECT_EQ(box.text->edit_colors, colors);
  EXPECT_EQ(box.edit_binding->edit_colors, colors);
}

TEST(TextBox, SecureBoxShowsNoMarksAndMasksItsText) {
  EditModel m = model_with("hunter2", {{MarkKind::strong, "", 0, 3}});
  m.secure = true;
  Element box = text_box_element(m, TextStyle{});
  EXPECT_EQ(box.secure, 1);
  EXPECT_TRUE(box.text->secure);
  EXPECT_TRUE(box.text->char_wrap);
  EXPECT_EQ(box.text->text.find("hunter"), std::string::npos);
  EXPECT_TRUE(box.text->runs.empty());
  EXPECT_TRUE(box.text->line_kinds.empty());
  // Explicit runs do not show while the secret is masked.
  StyleRun bold = run(0, 3);
  bold.weight = 700.0f;
  box = std::move(box).style_runs({bold});
  EXPECT_TRUE(box.text->runs.empty());
  box = std::move(box).single_line();
  EXPECT_FALSE(box.text->char_wrap);
  EXPECT_TRUE(box.edit_binding->single_line);
}

TEST(TextBox, PillsKeepOnlyThoseWhoseLengthSurvives) {
  EditModel m = model_with("hi @ana and @bo",
                           {{MarkKind::pill, "ana", 3, 7}, {MarkKind::pill, "bo", 12, 15}});
  m.anchor = 13;
  m.caret = 13;
  m.composition = EditComposition{"x", std::nullopt};  // lands inside the second pill
  int looks = 0;
  Element box = with_pill_callbacks(
      text_box_element(m, TextStyle{}),
      PillLookFn([&](std::string_view target, uint32_t, uint32_t) {
        ++looks;
        PillLook look;
        look.color = Color{0, 1, 0, 1};
        look.measure = static_cast<float>(target.size());
        return look;
      }),
      PillHandleFn([](std::string_view, float measure) { return uint64_t(100 + measure); }));
  EXPECT_EQ(looks, 1);
  ASSERT_EQ(box.text->pills.size(), 1u);
  EXPECT_EQ(box.text->pills[0].start, 3u);
  EXPECT_EQ(box.text->pills[0].handle, 103u);
  // With only the handle callback, a pill still gets its handle.
  const Element handle_only =
      with_pill_callbacks(text_box_element(m, TextStyle{}), PillLookFn(),
                          PillHandleFn([](std::string_view target, float measure) {
                            return uint64_t(target.size() * 10 + static_cast<size_t>(measure));
                          }));
  ASSERT_EQ(handle_only.text->pills.size(), 1u);
  EXPECT_EQ(handle_only.text->pills[0].handle, 30u);
  // The pill's colour becomes a run over it.
  bool coloured = false;
  for (const StyleRun& r : box.text->runs)
    coloured |= r.start == 3 && r.end == 7 && r.color == Color{0, 1, 0, 1};
  EXPECT_TRUE(coloured);
}

// A pill keeps its record wherever its ends, moved back onto whole
// characters, still cover as many bytes; the layout decides whether it can
// be drawn as a capsule (not across a line feed).
TEST(TextBox, APillIsKeptWhenItsLengthSurvivesOnWholeCharacters) {
  // Each "é" is two bytes: the first at 8 and 9, the second at 13 and 14.
  const std::string text = "hi @a\nb é @cé";
  EditModel m = model_with(text, {{MarkKind::pill, "across", 3, 7},    // holds the line feed
                                  {MarkKind::pill, "split", 8, 9},     // ends inside "é"
                                  {MarkKind::pill, "shifted", 9, 14},  // both ends one byte in
                                  {MarkKind::pill, "kept", 11, 15},    // "@cé"
                                  {MarkKind::pill, "past", 14, 30}});  // runs past the end
  std::vector<std::string> looked;
  Element box =
      with_pill_callbacks(text_box_element(m, TextStyle{}),
                          PillLookFn([&](std::string_view target, uint32_t, uint32_t) {
                            looked.emplace_back(target);
                            return PillLook{};
                          }),
                          PillHandleFn([](std::string_view, float) { return uint64_t(1); }));
  EXPECT_EQ(looked, (std::vector<std::string>{"across", "shifted", "kept"}));
  ASSERT_EQ(box.text->pills.size(), 3u);
  const std::pair<uint32_t, uint32_t> want[] = {{3, 7}, {8, 13}, {11, 15}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(box.text->pills[i].start, want[i].first) << i;
    EXPECT_EQ(box.text->pills[i].end, want[i].second) << i;
  }
}

TEST(TextBox, ExplicitRunsOnPlainTextTakeColouredPillsOnTop) {
  Element e = text_element("abcdef");
  PillSpan pill;
  pill.start = 2;
  pill.end = 4;
  make_mut(e.text).pills.push_back(pill);
  StyleRun italic = run(0, 6);
  italic.italic = true;
  // A pill without a colour of its own changes nothing.
  e = std::move(e).style_runs({italic});
  ASSERT_EQ(e.text->runs.size(), 1u);
  // One with a colour recolours the text it covers.
  make_mut(e.text).pills[0].has_color = true;
  make_mut(e.text).pills[0].color = Color{0, 1, 0, 1};
  e = std::move(e).style_runs({italic});
  ASSERT_EQ(e.text->runs.size(), 3u);
  EXPECT_EQ(e.text->runs[1].start, 2u);
  EXPECT_EQ(e.text->runs[1].end, 4u);
  EXPECT_EQ(e.text->runs[1].color, (Color{0, 1, 0, 1}));
  EXPECT_TRUE(e.text->runs[1].italic);
}

TEST(TextBox, PlainModelClearsDerivedTables) {
  Element box = text_box_element(edit_model_from_str("plain\ntext"), TextStyle{});
  EXPECT_TRUE(box.text->runs.empty());
  EXPECT_TRUE(box.text->line_kinds.empty());
  EXPECT_TRUE(box.text->pills.empty());
}

// A text box keys its text by what its model knows of it: carried across
// one edit (the key before it and the change), taken afresh otherwise, and
// right about the line feeds either way.
TEST(TextBox, TextFactsFollowEachEditAndNoticeATextSetDirectly) {
  struct Edit {
    const char* name;
    uint64_t start, end;
    std::string text;
  };
  const std::vector<Edit> edits = {
      {"typed at the end", 13, 13, "!"}, {"a line feed typed", 3, 3, "\n"},
      {"a line feed removed", 3, 4, ""}, {"lines pasted over a line", 4, 8, "a\nb\nc"},
      {"everything removed", 0, 15, ""},
  };
  EditModel model = edit_model_from_str("one\ntwo\nthree");
  std::optional<EditTextFacts> before = edit_text_facts(model);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->line_feeds, 2u);
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    ASSERT_LE(e.end, model.text.size());
    edit_replace_range(model, e.start, e.end, e.text, false);
    const std::optional<EditTextFacts> now = edit_text_facts(model);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->line_feeds, count_line_feeds(model.text));
    EXPECT_NE(now->key, before->key);
    EXPECT_EQ(now->key_before, before->key);
    EXPECT_EQ(now->change_start, e.start);
    EXPECT_EQ(now->change_removed, e.end - e.start);
    EXPECT_EQ(now->change_inserted, e.text.size());
    before = now;
  }

  // Two changes between reads, and a text set without the edit functions:
  // read whole, nothing carried.
  edit_record_change(model, 0, 0, 2);
  model.text.insert(0, "x\n");
  edit_record_change(model, 2, 2, 2);
  model.text.insert(2, "y\n");
  std::optional<EditTextFacts> now = edit_text_facts(model);
  ASSERT_TRUE(now);
  EXPECT_FALSE(now->key_before);
  EXPECT_EQ(now->line_feeds, 2u);
  EXPECT_EQ(now->key, edit_text_facts(edit_model_from_str("x\ny\n"))->key);
  model.text = "a\nb\nc\nd";
  now = edit_text_facts(model);
  ASSERT_TRUE(now);
  EXPECT_FALSE(now->key_before);
  EXPECT_EQ(now->line_feeds, 3u);
  EXPECT_EQ(now->key, edit_text_facts(edit_model_from_str("a\nb\nc\nd"))->key);

  EditModel secret = edit_model_from_str("hunter2");
  edit_set_secure(secret, true);
  EXPECT_FALSE(edit_text_facts(secret));
}

// The shown text carries its model's key while it is the model's own text:
// not under a composition, never for a secure field.
TEST(TextBox, ShownTextCarriesTheModelsKeyOnlyWhenItIsTheModelsText) {
  EditModel model = edit_model_from_str("hello");
  const uint64_t first = edit_text_facts(model)->key;
  edit_replace_range(model, 5, 5, " world", false);
  Element box = text_box_element(model, TextStyle{});
  ASSERT_TRUE(box.text);
  const TextBytesKey* key = element_text_bytes_key(*box.text);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, edit_text_facts(model)->key);
  EXPECT_EQ(key->before, first);
  EXPECT_EQ(key->start, 5u);
  EXPECT_EQ(key->inserted, 6u);
  // A copy of the record holds another buffer: the key no longer holds.
  ElementText copy = *box.text;
  EXPECT_FALSE(element_text_bytes_key(copy));

  EditModel composing = model;
  composing.composition = EditComposition{"ka", std::nullopt};
  Element composed = text_box_element(composing, TextStyle{});
  EXPECT_FALSE(element_text_bytes_key(*composed.text));

  EditModel secret = model;
  edit_set_secure(secret, true);
  secret.revealed = true;
  Element revealed = text_box_element(secret, TextStyle{});
  EXPECT_FALSE(element_text_bytes_key(*revealed.text));
}

}  // namespace
}  // namespace oskel
