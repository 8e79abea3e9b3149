/*
 * Checks which displays and pointer position a run gets from its options and script. Without
 * scripted displays there is one, sized by default, by --size or by a backdrop image; with them,
 * the list is read element by element. Bad values end the process with code 2, while the element
 * reader underneath just records its error and stops.
 */
#include "oskel-tooling/script_placement.h"

#include <gtest/gtest.h>

#include "oskel-tooling/png_file.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using nlohmann::json;

ScriptPlacement place(const char* script, ToolingOptions options = {}) {
  const json value = json::parse(script);
  // The script is passed by address because a null pointer means that there is no script at all,
  // as the first test below shows.
  return script_placement(options, &value);
}

TEST(ScriptPlacement, DefaultAndScriptedDisplays) {
  const ScriptPlacement plain = script_placement({}, nullptr);
  ASSERT_EQ(plain.displays.size(), 1u);
  // The default display is 1920 pixels wide whatever the scale: 960 points at scale 2, or 1920
  // points at scale 1.
  EXPECT_EQ(plain.displays[0].frame.width, 960);
  EXPECT_EQ(plain.displays[0].frame.height, 540);
  EXPECT_EQ(plain.displays[0].scale, 2);
  EXPECT_TRUE(plain.displays[0].primary);
  ToolingOptions one;
  one.scale = 1;
  EXPECT_EQ(script_placement(one, nullptr).displays[0].frame.width, 1920);
  EXPECT_EQ(place("[]").displays.size(), 1u);

  const ScriptPlacement scripted = place(R"({"displays": [{"frame": [0, 0, 1440, 900]},
      {"frame": [1440, 0, 800, 600], "id": 7, "scale": null, "primary": true}],
      "pointer": [100, 200.5]})");
  ASSERT_EQ(scripted.displays.size(), 2u);
  // A display without an id gets its position counted from 1. The first one is not primary here
  // because the second claims that.
  EXPECT_EQ(scripted.displays[0].id, 1u);
  EXPECT_EQ(scripted.displays[0].scale, 2);
  EXPECT_FALSE(scripted.displays[0].primary);
  EXPECT_EQ(scripted.displays[1].id, 7u);
  EXPECT_TRUE(scripted.displays[1].primary);
  EXPECT_EQ(scripted.pointer, (std::array{100.0, 200.5}));

  // Ids are whole numbers from 0 up, whatever way they are written.
  const ScriptPlacement ids = place(R"({"displays": [{"frame": [0, 0, 1, 1], "id": 7.0},
      {"frame": [0, 0, 1, 1], "id": 4294967301}, {"frame": [0, 0, 1, 1], "id": 2.5},
      {"frame": [0, 0, 1, 1], "id": -3}]})");
  ASSERT_EQ(ids.displays.size(), 4u);
  // 7.0 counts as whole. 4294967301 is 2^32 + 5 and keeps its low 32 bits, 5. 2.5 and -3 are not
  // valid ids, so those displays take their positions, 3 and 4.
  EXPECT_EQ(ids.displays[0].id, 7u);
  EXPECT_EQ(ids.displays[1].id, 5u);
  EXPECT_EQ(ids.displays[2].id, 3u);
  EXPECT_EQ(ids.displays[3].id, 4u);
}

// With a backdrop the one display is the backdrop's pixels at the device
// scale, unless --size gives its points.
TEST(ScriptPlacement, TheDesktopsDisplayIsItsBackdrop) {
  kiv::testkit::TempFolder folder;
  const auto backdrop = folder.path() / "backdrop.png";
  ASSERT_TRUE(write_png_file(backdrop, 300, 200, std::vector<std::uint8_t>(300 * 200 * 4)));
  ToolingOptions options;
  options.desktop = backdrop.string();
  options.scale = 2;
  const DisplayFrame frame = script_placement(options, nullptr).displays[0].frame;
  // 300 × 200 pixels at scale 2 make 150 × 100 points. A given size replaces this, so 80 comes
  // through undivided.
  EXPECT_EQ(frame.width, 150);
  EXPECT_EQ(frame.height, 100);
  options.size = std::pair(80.0f, 60.0f);
  EXPECT_EQ(script_placement(options, nullptr).displays[0].frame.width, 80);

  // Clearing the size makes the display depend on the backdrop file again, so the missing file has
  // to be read and reported by its path.
  options.size.reset();
  options.desktop = (folder.path() / "missing.png").string();
  EXPECT_EXIT(script_placement(options, nullptr), ::testing::ExitedWithCode(2),
              "^" + *options.desktop + ": ");
}

TEST(ScriptPlacement, BadMembersEndTheProgram) {
  // A zero width fails with the same message as a frame of the wrong length. When both members are
  // bad, "displays" is reported, as it is checked before "pointer".
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {R"({"displays": 1})", "script: \"displays\" must be an array"},
      {R"({"displays": []})", "script: \"displays\" is empty"},
      {R"({"displays": [{"frame": [0, 0, 0, 1]}]})",
       "script: display 0 needs \"frame\": \\[x, y, width, height\\]"},
      {R"({"displays": [{"frame": [0, 0, 1, 1, 1]}]})", "script: display 0 needs \"frame\""},
      {R"({"displays": [{"frame": [0, 0, 1, 1], "scale": "2"}]})",
       "script: display 0 \"scale\" must be a number above 0"},
      {R"({"pointer": null})", "script: \"pointer\" must be \\[x, y\\]"},
      {R"({"pointer": [1]})", "script: \"pointer\" must be \\[x, y\\]"},
      {R"({"displays": 1, "pointer": 1})", "script: \"displays\" must be an array"},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(place(c.script), ::testing::ExitedWithCode(2), c.message) << c.script;
}

// The walk stops at the first bad element with its message: the good
// element after it is never read, so its display is never made.
TEST(ScriptPlacement, TheDisplayWalkEndsAtTheFirstBadElement) {
  const json displays = json::parse(R"([{"frame": [0, 0, 10, 20], "scale": 3},
      {"frame": [0, 0, 10]}, {"frame": [0, 0, 30, 40]}])");
  // The walk starts at index 0 with no error. The first element gives its own scale, 3, which
  // replaces the reader's 2.
  ScriptDisplayReader reader{displays, 2, 0, std::nullopt};
  const auto first = next_script_display(reader);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame.height, 20);
  EXPECT_EQ(first->scale, 3);
  EXPECT_FALSE(next_script_display(reader));
  EXPECT_EQ(reader.error, "script: display 1 needs \"frame\": [x, y, width, height]");
  // Once an error is set, another call gives nothing and moves no further: next stays at 2, just
  // past the bad element at index 1.
  EXPECT_FALSE(next_script_display(reader));
  EXPECT_EQ(reader.next, 2u);
}

}  // namespace
}  // namespace oskel
