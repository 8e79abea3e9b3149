#include "oskel-tooling/script_placement.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

using nlohmann::json;

DisplayList place(const char* script, ToolingOptions options = {}) {
  const json value = json::parse(script);
  return script_placement(options, &value);
}

TEST(ScriptPlacement, DefaultAndScriptedDisplays) {
  const DisplayList plain = script_placement({}, nullptr);
  ASSERT_EQ(plain.displays.size(), 1u);
  EXPECT_EQ(plain.displays[0].frame.width, 960);
  EXPECT_EQ(plain.displays[0].frame.height, 540);
  EXPECT_EQ(plain.displays[0].scale, 2);
  EXPECT_TRUE(plain.displays[0].primary);
  ToolingOptions one;
  one.scale = 1;
  EXPECT_EQ(script_placement(one, nullptr).displays[0].frame.width, 1920);
  EXPECT_EQ(place("[]").displays.size(), 1u);

  const DisplayList scripted = place(R"({"displays": [{"frame": [0, 0, 1440, 900]},
      {"frame": [1440, 0, 800, 600], "id": 7, "scale": null, "primary": true}],
      "pointer": [100, 200.5]})");
  ASSERT_EQ(scripted.displays.size(), 2u);
  EXPECT_EQ(scripted.displays[0].id, 1u);
  EXPECT_EQ(scripted.displays[0].scale, 2);
  EXPECT_FALSE(scripted.displays[0].primary);
  EXPECT_EQ(scripted.displays[1].id, 7u);
  EXPECT_TRUE(scripted.displays[1].primary);
  EXPECT_EQ(scripted.pointer, (std::array{100.0, 200.5}));
}

TEST(ScriptPlacement, BadMembersEndTheProgram) {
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

}  // namespace
}  // namespace oskel
