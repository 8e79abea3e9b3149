/*
 * Checks how Markdown being edited turns into style runs, strike lines and links, in live preview
 * and in source mode. The tests pass a text, a palette and options to md_edit_view, then look runs
 * up by exact range, so the offsets they expect count the source text with its marks included. The
 * last test carries the runs and strikes on into a text box, where the strikes have to be added
 * after the runs.
 */
#include "kiv-ui/md_edit_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "kiv-ui/edit_strikes.h"
#include "oskel/edit_binding.h"

namespace {

using kiv::ui::md_edit_view;
using kiv::ui::MdViewOptions;
using kiv::ui::StrikeLine;
using oskel::StyleRun;
using oskel::with_alpha;

// The two palettes differ in the dark flag alone, so a value that changes between them, such as
// 0.55 against 0.5 for an idle list marker, comes from the mode.
const kiv::ui::Palette kLight = kiv::ui::palette_by_theme_name("paper", "amber", false, 50);
const kiv::ui::Palette kDark = kiv::ui::palette_by_theme_name("paper", "amber", true, 50);

MdViewOptions caret_at(std::size_t at) {
  // Equal ends make a caret rather than a selection. The other options keep their defaults, which
  // means live preview.
  return {.selection_known = true, .selection_start = at, .selection_end = at};
}

// The run covering exactly [start, end), if any.
std::optional<StyleRun> run_at(const kiv::ui::MdView& view, std::size_t start, std::size_t end) {
  // Both ends must match. A run that merely contains or overlaps the range is passed over, so a
  // wrongly split or merged run shows up as nullopt.
  for (const StyleRun& run : view.runs)
    if (run.start == start && run.end == end) return run;
  return std::nullopt;
}

TEST(MdEditView, LivePreviewHidesMarksUntilTheCaretTouchesThem) {
  const std::string_view text = "**bold**";
  // With no selection known, nothing touches the construct and its marks stay hidden.
  const auto hidden = md_edit_view(text, kLight, {});
  EXPECT_EQ(run_at(hidden, 2, 6)->weight, 600.0f);
  for (auto [start, end] : {std::pair{0, 2}, std::pair{6, 8}}) {
    const auto mark = run_at(hidden, start, end);
    ASSERT_TRUE(mark);
    // A hidden mark keeps its characters in the text but takes almost no width and no colour, so
    // the offsets of what follows do not shift.
    EXPECT_EQ(mark->size, 0.01f);
    EXPECT_EQ(mark->color, oskel::kTransparent);
  }
  // Offset 4 is in the middle of "bold", not next to an asterisk: a caret anywhere in the
  // construct's range 0 to 8 is enough to show the marks.
  const auto shown = md_edit_view(text, kLight, caret_at(4));
  EXPECT_EQ(run_at(shown, 0, 2)->color, with_alpha(kLight.muted, 1.0f));
  EXPECT_EQ(run_at(shown, 0, 2)->size, std::nullopt);
}

TEST(MdEditView, AlwaysShownMarksBrightenOnTheSelectionLines) {
  // The first line covers 0 to 6 and the second starts at 7. Caret 10 therefore leaves the "- "
  // marker dimmed, while caret 4 brings it to full strength.
  const std::string_view text = "- item\nother";
  EXPECT_EQ(run_at(md_edit_view(text, kLight, caret_at(10)), 0, 2)->color,
            with_alpha(kLight.muted, 0.55f));
  EXPECT_EQ(run_at(md_edit_view(text, kDark, {}), 0, 2)->color, with_alpha(kDark.muted, 0.5f));
  EXPECT_EQ(run_at(md_edit_view(text, kLight, caret_at(4)), 0, 2)->color,
            with_alpha(kLight.muted, 1.0f));
}

TEST(MdEditView, HeadingsGrowInLivePreviewOnly) {
  struct Case {
    std::string_view text;
    float size;
    float weight;
  };
  // With a base size of 13, level one grows to 21, level two to 15, and level three keeps 13 and
  // differs by weight alone. The run spans the whole line, marks included.
  const Case cases[] = {
      {"# Big", 21.0f, 650.0f}, {"## Less", 15.0f, 600.0f}, {"### Small", 13.0f, 600.0f}};
  for (const Case& c : cases) {
    const auto run = run_at(md_edit_view(c.text, kLight, {.base_font_size = 13}), 0, c.text.size());
    ASSERT_TRUE(run) << c.text;
    EXPECT_FLOAT_EQ(*run->size, c.size) << c.text;
    EXPECT_EQ(run->weight, c.weight) << c.text;
  }
  // Source mode keeps the base size. The heading run 0 to 5 and the mark run 0 to 2 overlap, so
  // the marks get their own accent colour on top of the heading's style.
  const auto source = md_edit_view("# Big", kLight, {.base_font_size = 13, .source_mode = true});
  EXPECT_EQ(run_at(source, 0, 5)->size, 13.0f);
  EXPECT_EQ(run_at(source, 0, 5)->weight, 600.0f);
  EXPECT_EQ(run_at(source, 0, 5)->color, kLight.text);
  EXPECT_EQ(run_at(source, 0, 2)->color, kLight.accent);
}

TEST(MdEditView, FinishedTasksAreStruckAndTheirHiddenMarksKeepOneCharacter) {
  // "- " takes 0 to 2 and "[x] " takes 2 to 6, so the faded and struck part is "done" at 6 to 10.
  const auto task = md_edit_view("- [x] done", kLight, {});
  const oskel::Color faded = with_alpha(kLight.muted, 0.7f);
  EXPECT_EQ(run_at(task, 6, 10)->color, faded);
  ASSERT_EQ(task.strikes.size(), 1u);
  EXPECT_EQ(task.strikes[0], (StrikeLine{6, 10, faded}));

  // "~~x~~" starts its line: the first "~" stays as wide as a character.
  const auto struck = md_edit_view("~~x~~", kLight, {});
  // The first "~" is transparent yet has no size override, so it keeps its normal width. The rest
  // of the opening mark and the whole closing mark shrink.
  EXPECT_EQ(run_at(struck, 0, 1)->size, std::nullopt);
  EXPECT_EQ(run_at(struck, 0, 1)->color, oskel::kTransparent);
  EXPECT_EQ(run_at(struck, 1, 2)->size, 0.01f);
  EXPECT_EQ(run_at(struck, 3, 5)->size, 0.01f);
  // Plain strikethrough carries no colour of its own, unlike a finished task, whose strike has the
  // faded text colour.
  EXPECT_EQ(struck.strikes, (std::vector<StrikeLine>{{2, 3, std::nullopt}}));
}

TEST(MdEditView, CodeLinksAndHighlights) {
  const auto live = md_edit_view("`c` [l](https://a.b) ==hi==", kDark, {});
  EXPECT_TRUE(run_at(live, 1, 2)->monospace);
  EXPECT_EQ(run_at(live, 1, 2)->background, kDark.fill);
  EXPECT_EQ(run_at(live, 5, 6)->color, kDark.accent);
  EXPECT_EQ(run_at(live, 5, 6)->underline, with_alpha(kDark.accent, 0.4f));
  // The link ends at 20 and "==" takes 21 to 23, which puts "hi" at 23 to 25. The highlight's
  // alpha depends on the mode: 0.28 in dark, 0.22 in light.
  EXPECT_EQ(run_at(live, 23, 25)->background, with_alpha(kDark.accent, 0.28f));
  EXPECT_EQ(run_at(md_edit_view("==hi==", kLight, {}), 2, 4)->background,
            with_alpha(kLight.accent, 0.22f));

  // In source mode the code run still exists but only sets the normal text colour, without a
  // monospace font or a background.
  const auto source = md_edit_view("`c`", kDark, {.source_mode = true});
  EXPECT_FALSE(run_at(source, 1, 2)->monospace);
  EXPECT_EQ(run_at(source, 1, 2)->background, std::nullopt);
  EXPECT_EQ(run_at(source, 1, 2)->color, kDark.text);
}

// A link whose brackets and target live preview hides is exported as the
// text the reader sees; shown whole (the caret on it, or in source mode),
// or a bare address, it needs no label.
TEST(MdEditView, AHiddenLinksLabelIsTheTextTheReaderSees) {
  const std::string_view text = "see [the *docs*](https://x.org) or https://y.org";
  const auto live = md_edit_view(text, kLight, {});
  ASSERT_EQ(live.links.size(), 2u);
  EXPECT_EQ(live.links[0].text, "https://x.org");
  // The label drops the emphasis asterisks as well as the link's own marks, since those are hidden
  // too.
  EXPECT_EQ(live.links[0].label, "the docs");
  EXPECT_EQ(live.links[1].text, "https://y.org");
  EXPECT_EQ(live.links[1].label, std::nullopt);
  // Offset 10 is the "d" of "docs", inside the link, so its brackets and target are on show.
  for (const MdViewOptions& options : {caret_at(10), MdViewOptions{.source_mode = true}}) {
    const auto whole = md_edit_view(text, kLight, options);
    ASSERT_EQ(whole.links.size(), 2u);
    EXPECT_EQ(whole.links[0].label, std::nullopt);
  }
}

TEST(MdEditView, EmptyTextGivesNothing) {
  const auto view = md_edit_view("", kLight, caret_at(0));
  EXPECT_TRUE(view.runs.empty());
  EXPECT_TRUE(view.strikes.empty());
}

}  // namespace

// The box rebuilds its text tables from its marks on every styling call, so
// the strike lines are added last and must survive as the text shows them.
TEST(MdEditView, StrikeLinesReachTheTextBoxInBothModelsAndSkipSecureBoxes) {
  oskel::EditModel model;
  model.text = "- [x] done\n~~gone~~";
  const auto view = md_edit_view(model.text, kLight, {});
  // One strike comes from the finished task at 6 to 10, the other from "gone" at 13 to 17. The two
  // kinds must reach the box through the same list.
  ASSERT_EQ(view.strikes.size(), 2u);
  oskel::Element box = oskel::text_box_element(model, {}).style_runs(view.runs);
  kiv::ui::add_edit_strikes(box, view.strikes);
  ASSERT_TRUE(box.text);
  EXPECT_EQ(box.text->strike_spans, view.strikes);

  oskel::EditModel secret = model;
  secret.secure = true;
  // The secure box is handed the same strikes on purpose: they have to be dropped, not just be
  // missing from the input.
  oskel::Element hidden = oskel::text_box_element(secret, {});
  kiv::ui::add_edit_strikes(hidden, view.strikes);
  ASSERT_TRUE(hidden.text);
  EXPECT_TRUE(hidden.text->strike_spans.empty());
}
