/*
 * Saves and loads the playground's two column widths in a temporary preferences folder, directly
 * and through the default hooks. Widths within half a point of the defaults, 200 and 264, are not
 * stored.
 */
#include "oskel-tooling/playground_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "oskel-tooling/prefs.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(PlaygroundPrefs, WidthsNearTheDefaultsLeaveNoKey) {
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv dir("OSKEL_PREFS_DIR", folder.path().c_str());
  const std::filesystem::path file = folder.path() / "demo" / "prefs.json";

  playground_prefs_save("demo", 200.3f, 263.6f);
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing to store, nothing written

  // 200.5 is exactly half a point off and is kept, so the limit itself counts as a change.
  playground_prefs_save("demo", 200.5f, 300);
  EXPECT_EQ(playground_prefs_load("demo"), std::pair(200.5f, 300.0f));

  // With values already stored, the same near-default widths must remove both keys; skipping the
  // write would leave 200.5 and 300 behind.
  playground_prefs_save("demo", 200.3f, 263.6f);
  const Prefs prefs = read_prefs_file(file);
  EXPECT_FALSE(prefs.values.contains("playground_sidebar_w"));
  EXPECT_FALSE(prefs.values.contains("playground_side_w"));
  EXPECT_EQ(playground_prefs_load("demo"), std::pair(200.0f, 264.0f));
}

TEST(PlaygroundPrefs, TheDefaultHooksKeepTheirOwnApplicationsWidths) {
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv dir("OSKEL_PREFS_DIR", folder.path().c_str());
  std::string name = "demo";
  const PlaygroundWidthHooks hooks = default_playground_prefs(name);
  name = "other";  // the hooks hold their own copy
  (*hooks.saver)(310, 400);
  EXPECT_EQ(hooks.loader(), std::pair(310.0f, 400.0f));
  EXPECT_EQ(playground_prefs_load("demo"), std::pair(310.0f, 400.0f));
  EXPECT_EQ(playground_prefs_load("other"), std::pair(200.0f, 264.0f));
}

}  // namespace
}  // namespace oskel
