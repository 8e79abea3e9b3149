#include "kiv-ui/edit_text_cache.h"

#include <gtest/gtest.h>

#include "kiv-ui/text_utilities.h"
#include "oskel/edit_splice.h"

namespace {

void expect_fresh(kiv::ui::EditTextCache& cache, const oskel::EditModel& model) {
  cache.update(model);
  EXPECT_EQ(cache.words(), kiv::ui::count_words(model.text)) << model.text;
  EXPECT_EQ(cache.styled().spans(), kiv::ui::md_spans(model.text)) << model.text;
}

// Edits that join, split and reshape words and blocks, each followed by
// the cache, which must agree with counting and parsing anew.
TEST(EditTextCache, FollowsEditsAsAFreshCountAndParse) {
  oskel::EditModel model = oskel::edit_model_from_str("one two\n\n*three* four");
  kiv::ui::EditTextCache cache;
  expect_fresh(cache, model);
  struct Step {
    std::size_t start, end;
    const char* text;
  };
  for (const Step& step : {Step{3, 4, ""}, Step{3, 3, " "}, Step{0, 0, "x "}, Step{5, 5, "—"},
                           Step{9, 11, ""}, Step{2, 2, "\n\n# "}, Step{0, 6, "…"}}) {
    const std::size_t end = std::min(step.end, model.text.size());
    oskel::edit_replace_range(model, std::min(step.start, end), end, step.text, false);
    expect_fresh(cache, model);
  }
}

// A note opened in place of another, even of the same length, is read
// whole: the new model's change follows none the cache saw.
TEST(EditTextCache, AnotherModelIsReadWhole) {
  kiv::ui::EditTextCache cache;
  oskel::EditModel first = oskel::edit_model_from_str("*a* b");
  expect_fresh(cache, first);
  oskel::EditModel second = oskel::edit_model_from_str("c d e");
  expect_fresh(cache, second);
  oskel::EditModel unrecorded;
  unrecorded.text = "**f**";
  expect_fresh(cache, unrecorded);
}

// A text written directly, past the change records, is read whole: alone
// after the change seen last, and after a recorded change it outgrew.
TEST(EditTextCache, ATextWrittenPastTheRecordsIsReadWhole) {
  kiv::ui::EditTextCache cache;
  oskel::EditModel model = oskel::edit_model_from_str("one two");
  expect_fresh(cache, model);
  model.text += " *three* four";
  expect_fresh(cache, model);
  oskel::edit_replace_range(model, 0, 0, "x ", false);
  model.text += "\n\n# five";
  expect_fresh(cache, model);
}

}  // namespace
