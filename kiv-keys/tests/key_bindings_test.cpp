#include "kiv-keys/key_bindings.h"

#include <gtest/gtest.h>

namespace kiv::keys {
namespace {

using Json = nlohmann::ordered_json;
using A = KeyBindingAction;

TEST(KeyBindings, StoredValuesOverrideDefaultsWithOlderValuesRewritten) {
  Json stored = Json::parse(R"({"archive": "Mod+E", "pin": "P", "open": "", "search": 3,
      "unknown": "Mod+U", "compose": "Mod+M"})");
  KeyBindings bindings = read_key_bindings(&stored);
  EXPECT_EQ(bindings.size(), kKeyBindingActionCount);
  EXPECT_EQ(bindings["archive"], "E");
  EXPECT_EQ(bindings["pin"], "");
  EXPECT_EQ(bindings["open"], "");
  EXPECT_EQ(bindings["search"], "Mod+F");
  EXPECT_EQ(bindings["compose"], "Mod+M");
  EXPECT_FALSE(bindings.contains("unknown"));
}

TEST(KeyBindings, IgnoresValuesOf48Utf16UnitsOrMore) {
  std::string emoji = "\U0001F600";  // two UTF-16 units
  std::string value = "Mod+";
  while (value.size() < 4 + 22 * emoji.size()) value += emoji;  // 4 + 44 = 48 units
  Json stored = {{"compose", value}};
  EXPECT_EQ(read_key_bindings(&stored)["compose"], "Mod+N");
}

TEST(KeyBindings, EventsFindTheFirstMatchingAction) {
  KeyBindings bindings = default_key_bindings();
  EXPECT_EQ(binding_action_for_event(bindings, {.key = "j"}), A::focus_next);
  EXPECT_EQ(binding_action_for_event(bindings, {.key = "J", .shift = true}), A::extend_next);
  EXPECT_EQ(binding_action_for_event(bindings, {.key = "?", .shift = true}), A::cheatsheet);
  EXPECT_EQ(binding_action_for_event(bindings, {.key = "/", .mod = true}), A::cheatsheet);
  EXPECT_EQ(binding_action_for_event(bindings, {.key = ",", .mod = true}), A::settings);
  EXPECT_EQ(binding_action_for_event(bindings, {.key = "q"}), std::nullopt);
}

TEST(KeyBindings, TextFieldChords) {
  EXPECT_TRUE(binding_works_in_text_fields("Escape"));
  EXPECT_TRUE(binding_works_in_text_fields("Mod+K"));
  EXPECT_FALSE(binding_works_in_text_fields("Mod+Z"));
  EXPECT_FALSE(binding_works_in_text_fields("Mod+Backspace"));
  EXPECT_FALSE(binding_works_in_text_fields("Shift+ArrowDown"));
}

TEST(KeyBindings, RecorderAndConflicts) {
  KeyBindings bindings = default_key_bindings();
  EXPECT_TRUE(std::holds_alternative<RecorderCancel>(binding_recorder_key({.key = "Escape"})));
  EXPECT_TRUE(
      std::holds_alternative<RecorderResetToDefault>(binding_recorder_key({.key = "Backspace"})));
  EXPECT_TRUE(std::holds_alternative<RecorderIgnore>(
      binding_recorder_key({.key = "Control", .control = true})));
  EXPECT_EQ(std::get<std::string>(binding_recorder_key({.key = "k", .mod = true})), "Mod+K");

  auto moved = set_key_binding(bindings, A::focus_next, "mod+k");
  ASSERT_TRUE(std::holds_alternative<KeyBindings>(moved));
  EXPECT_EQ(std::get<KeyBindings>(moved)["focusNext"], "Mod+K");
  EXPECT_EQ(std::get<KeyBindingAction>(set_key_binding(bindings, A::focus_next, "Mod+E")),
            A::toggle_view);
}

}  // namespace
}  // namespace kiv::keys
