#include "input/held_actions.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"

namespace oskel {
namespace {

TEST(HeldActions, PressKeysAreSpaceEnterAndEscape) {
  const struct {
    KeyValue key;
    bool press;
  } cases[] = {
      {KeyValue::typed(" "), true},          {KeyValue::of(KeyKind::enter), true},
      {KeyValue::of(KeyKind::escape), true}, {KeyValue::typed("  "), false},
      {KeyValue::typed("a"), false},         {KeyValue::of(KeyKind::tab), false},
      {KeyValue::command_key(U' '), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_press_key(c.key), c.press)
        << key_value_name(c.key) << " '" << c.key.text.reveal() << "'";
}

TEST(HeldActions, FocusChangedWhenExactlyOneKeyIsMissingOrTheyDiffer) {
  HubFixture f;
  const struct {
    std::optional<std::string> remembered, focused;
    bool changed;
  } cases[] = {
      {std::nullopt, std::nullopt, false},
      {"a", std::nullopt, true},
      {std::nullopt, "a", true},
      {"a", "a", false},
      {"a", "b", true},
  };
  for (const auto& c : cases) {
    f.core().focus.focused_path = c.focused;
    EXPECT_EQ(action_focus_changed(f.core(), c.remembered), c.changed)
        << c.remembered.value_or("-") << " / " << c.focused.value_or("-");
  }
}

TEST(HeldActions, RemovalKeepsTheOrderOfTheRest) {
  std::vector<std::pair<std::string, EventHandler>> hovers;
  for (const char* name : {"a", "b", "c"}) hovers.emplace_back(name, HubFixture::logger(name));
  EXPECT_TRUE(remove_action_entry(hovers, 1));
  ASSERT_EQ(hovers.size(), 2u);
  EXPECT_EQ(hovers[0].first, "a");
  EXPECT_EQ(hovers[1].first, "c");

  std::vector<std::pair<uint64_t, ClipboardReadCallback>> reads;
  for (uint64_t id = 1; id <= 3; ++id)
    reads.emplace_back(id, [](const ClipboardContent&, WindowRequests&) {});
  EXPECT_EQ(remove_action_at(reads, 0).first, 1u);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].first, 2u);
  EXPECT_DEATH(remove_action_at(reads, 2), "past the end");
}

TEST(HeldActions, DismissActionOnlyWhereTheElementHasOne) {
  EXPECT_FALSE(element_dismiss_action(nullptr));
  ElementProps props;
  EXPECT_FALSE(element_dismiss_action(&props));
  props.on_dismiss = HubFixture::logger("dismiss");
  const auto action = element_dismiss_action(&props);
  ASSERT_TRUE(action);
  EXPECT_TRUE(*action);
}

}  // namespace
}  // namespace oskel
