/*
 * Takes the agent skill file through its states under a temporary HOME: absent, installed, edited,
 * outdated, not text, and impossible to install. The steps run in order, most of them rewriting
 * the file the one before left.
 */
#include <gtest/gtest.h>

#include "kiv-core/skill.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

TEST(AgentSkill, InstallsReportsAndRefreshesOnlyOutdatedFiles) {
  testing::TempFolder home;
  testing::ScopedEnv env("HOME", home.path().c_str());
  fs::path path = home.path() / ".agents/skills/kiv/SKILL.md";
  EXPECT_EQ(agent_skill_path(), path);

  EXPECT_EQ(agent_skill_status(), (AgentSkillStatus{path, false, false}));
  refresh_agent_skill();
  EXPECT_FALSE(fs::exists(path));  // never created by the refresh

  auto installed = install_agent_skill();
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, (AgentSkillStatus{path, true, false}));
  EXPECT_EQ(read_file(path), agent_skill_document());
  EXPECT_EQ(agent_skill_status(), (AgentSkillStatus{path, true, false}));

  // A file with the user's own text survives the refresh; only the last status flag turns true.
  write_file(path, "my own edits\n");
  refresh_agent_skill();
  EXPECT_EQ(read_file(path), "my own edits\n");
  EXPECT_EQ(agent_skill_status(), (AgentSkillStatus{path, true, true}));

  // Unlike the edits above, a text naming one of these old helper paths is replaced.
  write_file(path, "old: Contents/Helpers/drov\n");
  refresh_agent_skill();
  EXPECT_EQ(read_file(path), agent_skill_document());

  write_file(path, "old: use `Kiv.app/Contents/Helpers/kiv`\n");
  refresh_agent_skill();
  EXPECT_EQ(read_file(path), agent_skill_document());

  // Bytes that are not UTF-8 count as not installed, although the file exists.
  write_file(path, "\xFF\xFE");
  EXPECT_EQ(agent_skill_status(), (AgentSkillStatus{path, false, false}));

  // HOME now names a plain file, so no folder can be made below it.
  testing::ScopedEnv blocked("HOME", (home.path() / "file").c_str());
  write_file(home.path() / "file", "a file where a folder belongs");
  EXPECT_FALSE(install_agent_skill());
}

}  // namespace
}  // namespace kiv::core
