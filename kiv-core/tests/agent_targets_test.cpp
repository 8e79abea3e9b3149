/*
 * Checks how prompts are encoded into links, where the length limits fall, and which target is
 * chosen among the installed ones.
 */
#include "kiv-core/agent_targets.h"

#include <gtest/gtest.h>

namespace kiv::core {
namespace {

TEST(AgentTargets, EncodeLinksAndCheckLimits) {
  EXPECT_EQ(agent_targets().size(), 9u);
  EXPECT_EQ(percent_encode(" "), "%20");
  EXPECT_EQ(percent_encode("aZ09-_.*"), "aZ09-_.*");
  // Encoding goes byte by byte: the two bytes of é give two escapes.
  EXPECT_EQ(percent_encode("\xC3\xA9/"), "%C3%A9%2F");

  AgentTarget t3 = *agent_target_by_id("t3code");
  EXPECT_TRUE(agent_prompt_fits(t3, std::string(8000, 'a')));
  EXPECT_FALSE(agent_prompt_fits(t3, std::string(8001, 'a')));
  EXPECT_FALSE(agent_prompt_fits(t3, ""));
  std::string astral;
  // 4000 characters of two UTF-16 units make exactly 8000, the limit; one more letter is too many.
  for (int i = 0; i < 4000; ++i) astral += "\xF0\x9F\x8E\x89";  // two units each
  EXPECT_TRUE(agent_prompt_fits(t3, astral));
  EXPECT_FALSE(agent_prompt_fits(t3, astral + "a"));

  AgentTarget cursor = *agent_target_by_id("cursor");
  EXPECT_TRUE(agent_prompt_fits(cursor, std::string(9000, 'a')));
  EXPECT_FALSE(agent_prompt_fits(cursor, std::string(9000, ' ')));  // 27,000 bytes once encoded
  AgentTarget zed = *agent_target_by_id("zed");
  // This target takes no prompt by link, however short.
  EXPECT_FALSE(agent_prompt_fits(zed, "hi"));
  EXPECT_EQ(agent_link(zed, "hi"), std::nullopt);
  EXPECT_EQ(agent_link(*agent_target_by_id("codex"), "a b"), "codex://new?prompt=a%20b");
  // Ids match by exact case.
  EXPECT_EQ(agent_target_by_id("Zed"), std::nullopt);

  std::vector<AgentTarget> installed = {cursor, t3};
  // A preferred target that is not installed gives way to an installed one.
  EXPECT_EQ(preferred_agent_target(installed, "zed"), cursor);
  EXPECT_EQ(preferred_agent_target(installed, "t3code"), t3);
  EXPECT_EQ(preferred_agent_target({}, "zed"), std::nullopt);
}

}  // namespace
}  // namespace kiv::core
