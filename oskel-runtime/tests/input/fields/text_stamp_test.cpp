#include "input/fields/text_stamp.h"

#include <gtest/gtest.h>

#include <functional>

#include "oskel/edit_splice.h"

namespace oskel {
namespace {

// A field notifies a change when its stamp no longer holds: every way of
// changing the text must break it, or typing would go unsaved.
TEST(EditTextStamp, EveryTextChangeBreaksIt) {
  struct Case {
    const char* name;
    std::function<void(EditModel&)> change;
    bool changed;
  };
  const Case cases[] = {
      {"typed", [](EditModel& m) { edit_insert_text(m, "x"); }, true},
      {"replaced by a model of the same revision",
       [](EditModel& m) { m = edit_model_from_str("other text"); }, true},
      {"text set directly", [](EditModel& m) { m.text += "!"; }, true},
      {"text set directly, buffer moved",
       [](EditModel& m) { m.text = std::string(m.text.size(), 'z'); }, true},
      {"caret moved", [](EditModel& m) { edit_set_selection(m, 0, 2); }, false},
      {"nothing", [](EditModel&) {}, false},
  };
  // A short text is compared whole; a long one by what the model records
  // and where its bytes are.
  for (const std::string& text : {std::string("some text"), std::string(100'000, 'y')})
    for (const Case& c : cases) {
      EditModel model = edit_model_from_str(text);
      const EditTextStamp before(model);
      c.change(model);
      EXPECT_EQ(!before.still(model), c.changed) << c.name << ", " << text.size() << " bytes";
    }

  // Even rewritten in place at its length, a short text is told apart.
  EditModel model = edit_model_from_str("some text");
  const EditTextStamp before(model);
  model.text.assign(model.text.size(), 'q');
  EXPECT_FALSE(before.still(model));
}

}  // namespace
}  // namespace oskel
