// Which part of the snapshot frame is written: the named element, the
// playground's stage, or the whole frame.

#include "oskel-tooling/snapshot_crop.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

// Checks the choice of snapshot crop on hand-written element lists, with no window or rendering
// involved. element() and playground() build the lists, and ask() builds the request that goes
// with them. The first test looks up single names and expects an index into the list; the second
// runs a table of cases through choose_snapshot_crop and expects a pixel rectangle, the whole
// frame or an exact error message. Indices count positions in the list, so reordering a list
// changes both parents and expected results.
TraceElement element(std::string path, std::optional<std::string> key, std::array<float, 4> rect,
                     std::optional<std::uint32_t> parent = std::nullopt, bool hidden = false) {
  TraceElement e;
  e.path = std::move(path);
  e.key = std::move(key);
  e.rect = rect;
  e.parent = parent;
  e.hidden = hidden;
  return e;
}

// A playground: its list with a "row", the stage with the story's own "row"
// below it, and a hidden copy of the stage's key.
std::vector<TraceElement> playground(std::array<float, 4> stage) {
  // The last argument of element() is the parent's index in this same list: 0 is the playground, 3
  // the visible stage. Inserting an entry shifts those numbers and the 3u and 4u the lookup test
  // expects.
  return {
      element("0", "playground", {0, 0, 900, 560}),
      element("0/0", "row", {0, 0, 200, 20}, 0),
      element("0/1", "playground-stage-+7", {0, 0, 1, 1}, 0, true),
      element("0/2", "playground-stage-7", stage, 0),
      element("0/2/0", "row", {220, 10, 100, 40}, 3),
  };
}

TEST(SnapshotCrop, FindsOnlyElementsInsideTheStage) {
  const auto list = playground({200, 0, 434, 560});
  EXPECT_EQ(find_stage_element(list, "row"), 4u);    // the list's row comes first but is outside
  EXPECT_EQ(find_stage_element(list, "0/2/0"), 4u);  // by path
  EXPECT_EQ(find_stage_element(list, "playground-stage-7"), 3u);  // the stage itself
  EXPECT_EQ(find_stage_element(list, "playground"), std::nullopt);
  EXPECT_EQ(find_stage_element(list, "playground-stage-+7"), std::nullopt);  // hidden
}

SnapshotCropAsk ask(bool playground, bool whole_window = false,
                    std::optional<std::string> key = std::nullopt) {
  return {.playground = playground, .whole_window = whole_window, .crop_key = std::move(key)};
}

TEST(SnapshotCrop, ChoosesTheStageTheKeyOrTheWholeFrame) {
  struct Case {
    const char* name;
    std::vector<TraceElement> elements;
    SnapshotCropAsk ask;
    std::optional<PixelRect> crop;  // nullopt: the whole frame
    // A case with an error expects failure, and its crop is then not compared.
    const char* error = nullptr;
  };
  // No stage here. At scale 2 the box's 10.5 becomes pixel 21, and "gone" starts at 600 * 2 =
  // 1200, below the 1120 pixel frame.
  const std::vector<TraceElement> plain = {element("0", "page", {0, 0, 100, 100}),
                                           element("0/0", "box", {10.5f, 10, 20, 20}, 0),
                                           element("0/1", "gone", {0, 600, 20, 20}, 0)};
  const Case cases[] = {
      {"the stage at scale 2", playground({200, 0, 434, 560}), ask(true),
       PixelRect{400, 0, 868, 1120}},
      {"an empty stage writes the whole frame", playground({200, 0, 0, 560}), ask(true),
       std::nullopt},
      {"no stage writes the whole frame", plain, ask(true), std::nullopt},
      {"the whole window", playground({200, 0, 434, 560}), ask(true, true), std::nullopt},
      {"a key on the stage", playground({200, 0, 434, 560}), ask(true, false, "row"),
       PixelRect{440, 20, 200, 80}},
      {"a key off the stage", plain, ask(true, false, "box"), std::nullopt,
       "--crop box: no element on the playground's stage has that key or path; --whole-window "
       "searches the whole window"},
      {"the whole window searches everywhere", playground({200, 0, 434, 560}),
       ask(true, true, "row"), PixelRect{0, 0, 400, 40}},
      {"a key outside the playground", plain, ask(false, false, "box"), PixelRect{21, 20, 40, 40}},
      {"no key", plain, ask(false), std::nullopt},
      {"an unknown key", plain, ask(false, false, "nosuch"), std::nullopt,
       "--crop nosuch: no element has that key or path"},
      {"an element outside the frame", plain, ask(false, false, "gone"), std::nullopt,
       "--crop gone: the element is empty or outside the frame"},
  };
  for (const Case& c : cases) {
    // 1800 x 1120 is the playground's 900 x 560 at scale 2, so the stage {200, 0, 434, 560}
    // becomes {400, 0, 868, 1120}.
    const auto chosen = choose_snapshot_crop(c.elements, c.ask, 2, 1800, 1120);
    if (c.error) {
      ASSERT_FALSE(chosen) << c.name;
      EXPECT_EQ(chosen.error().message, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(chosen) << c.name << ": " << chosen.error().message;
    // The result holds an optional of its own: a whole-frame answer is a success with nullopt
    // inside, distinct from an error.
    EXPECT_EQ(*chosen, c.crop) << c.name;
  }
}

}  // namespace
}  // namespace oskel
