// A headless run has no desktop clipboard: what its script copies is kept
// in the window's own store and pasted back from there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

struct Field {
  // The starting text is short enough that one paste shows plainly as "abcabc".
  EditModel model = edit_model_from_str("abc");
};

Element field_view(Cx&, const Field& field, WindowAppearance) {
  Element box = text_box_element(field.model, TextStyle{});
  box = std::move(box).key("field").size(200, 30);
  // Gives the element a way to the model inside the window's state, so that scripted keys can
  // change it; the view itself only gets a const Field.
  box = std::move(box).edits<Field>([](Field& f) -> EditModel& { return f.model; });
  return Element().key("root").fill().padding(10).child(std::move(box));
}

WindowSpec field_window() {
  WindowSpec spec;
  spec.default_size = {240, 60};
  spec.make_frames = [] { return make_runtime_frames<Field>("Inter", Field{}, &field_view); };
  return spec;
}

// The click focuses the field, Cmd+A and Cmd+C copy "abc", and End drops the selection and moves
// the caret behind the text, so Cmd+V appends. Without End the paste would replace the selection
// with the same "abc", and a working paste would look like none.
TEST(HeadlessClipboard, AScriptedCopyIsPastedBackFromTheWindowsOwnStore) {
  kiv::testkit::use_software_gpu();
  kiv::testkit::TempFolder folder;
  ToolingOptions options;
  options.script = folder
                       .write("copy.json", R"([
    {"type": "click", "key": "field", "t": 0.1},
    {"type": "key", "name": "A", "cmd": true, "t": 0.2},
    {"type": "key", "name": "C", "cmd": true, "t": 0.3},
    {"type": "key", "name": "End", "t": 0.4},
    {"type": "key", "name": "V", "cmd": true, "t": 0.5}
  ])")
                       .string();
  // Later than the last key at 0.5 s, so the tree is written after the paste.
  options.at = 0.8;
  options.snap = (folder.path() / "snap.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.scale = 1;
  run_headless(field_window(), options);
  EXPECT_THAT(kiv::testkit::read_file(*options.tree), ::testing::HasSubstr(R"("text": "abcabc")"));
}

}  // namespace
}  // namespace oskel
