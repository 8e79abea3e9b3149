/*
 * Checks how the settings folder, the settings file and the default vault follow from four
 * environment variables. Each row sets the variables and then asks for all three paths in the same
 * process, so a path cached from an earlier row would fail.
 */
#include "kiv-core/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_folder.h"

namespace kiv::core {
namespace {

// The first four fields are the input, the last three the expected paths.
struct Environment {
  const char* home;  // nullptr: unset
  const char* userprofile;
  const char* xdg_config_home;
  const char* kiv_settings;
  const char* config;
  const char* settings;
  const char* vault;
};

// USERPROFILE stands in for an unset HOME, not for an empty one. An empty XDG_CONFIG_HOME counts
// as unset, but an empty KIV_SETTINGS is taken as given. The byte \xFF stays in the config paths
// and becomes U+FFFD in the vault path.
TEST(Paths, FollowTheEnvironmentOnEveryCall) {
  const Environment cases[] = {
      {"/home/ada", nullptr, nullptr, nullptr, "/home/ada/.config/Kiv",
       "/home/ada/.config/Kiv/settings.json", "/home/ada/Documents/Kiv"},
      {"/home/ada/", nullptr, "", nullptr, "/home/ada/.config/Kiv",
       "/home/ada/.config/Kiv/settings.json", "/home/ada/Documents/Kiv"},
      {"", "/users/bo", nullptr, nullptr, ".config/Kiv", ".config/Kiv/settings.json",
       "Documents/Kiv"},
      {nullptr, "/users/bo", "/tmp/x", nullptr, "/tmp/x/Kiv", "/tmp/x/Kiv/settings.json",
       "/users/bo/Documents/Kiv"},
      {nullptr, nullptr, "cfg", "", "cfg/Kiv", "", "Documents/Kiv"},
      {"/h", nullptr, nullptr, "/etc/kiv.json", "/h/.config/Kiv", "/etc/kiv.json",
       "/h/Documents/Kiv"},
      {"/home/\xFF"
       "ada",
       nullptr, nullptr, nullptr,
       "/home/\xFF"
       "ada/.config/Kiv",
       "/home/\xFF"
       "ada/.config/Kiv/settings.json",
       "/home/\xEF\xBF\xBD"
       "ada/Documents/Kiv"},
  };
  testing::ScopedEnv home("HOME", nullptr), profile("USERPROFILE", nullptr),
      xdg("XDG_CONFIG_HOME", nullptr), settings("KIV_SETTINGS", nullptr);
  for (const auto& c : cases) {
    // All four are set for each row, null included, so no value carries over from the row before.
    home.set(c.home);
    profile.set(c.userprofile);
    xdg.set(c.xdg_config_home);
    settings.set(c.kiv_settings);
    SCOPED_TRACE(c.home ? c.home : "(no HOME)");
    EXPECT_EQ(config_dir(), c.config);
    EXPECT_EQ(settings_path(), c.settings);
    EXPECT_EQ(default_vault_dir(), c.vault);
  }
}

}  // namespace
}  // namespace kiv::core
