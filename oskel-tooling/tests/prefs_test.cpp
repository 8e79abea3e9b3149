/*
 * Checks how a prefs folder is named and found, and what loading and changing prefs leaves on
 * disk. The path test only compares paths built from environment variables, while the others work
 * on real files in a temporary folder. They write a file by hand, load or change it through the
 * prefs functions, then read back the file and count what lies beside it. Each change is saved at
 * once, so the file can be checked right after the call.
 */
#include "oskel-tooling/prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::testkit::ScopedEnv;

// A file that cannot be opened reads as an empty string.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_all(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // function returns.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Prefs, FolderNamesAndBaseFolder) {
  EXPECT_EQ(prefs_folder_name("my:app?"), "my_app_");
  // Trailing dots and blanks are cut off, and a name with nothing left becomes "app".
  EXPECT_EQ(prefs_folder_name("..."), "app");
  EXPECT_EQ(prefs_folder_name("  "), "app");
  EXPECT_EQ(prefs_folder_name("tool. "), "tool");
  // The tab inside the name becomes an underscore, while the no-break space at its end is trimmed
  // like a blank.
  EXPECT_EQ(prefs_folder_name("a\tb\u00a0"), "a_b");

  ScopedEnv prefs_dir("OSKEL_PREFS_DIR", nullptr);
  ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
  ScopedEnv home("HOME", "/home/u");
  // A relative XDG_CONFIG_HOME is passed over in favour of .config under HOME. Below, an absolute
  // one wins over HOME, and OSKEL_PREFS_DIR wins over both.
  EXPECT_EQ(prefs_path("Kiv"), std::filesystem::path("/home/u/.config/Kiv/prefs.json"));
  xdg.set("/xdg");
  EXPECT_EQ(prefs_path("Kiv"), std::filesystem::path("/xdg/Kiv/prefs.json"));
  prefs_dir.set("/p");
  EXPECT_EQ(prefs_path("Kiv"), std::filesystem::path("/p/Kiv/prefs.json"));
  prefs_dir.set(nullptr);
  xdg.set(nullptr);
  home.set(nullptr);
  EXPECT_FALSE(prefs_path("Kiv"));
}

TEST(Prefs, DamagedFilesAreSetAsideAndReadAsDefaults) {
  kiv::testkit::TempFolder folder;
  ScopedEnv prefs_dir("OSKEL_PREFS_DIR", folder.path().c_str());
  const auto path = folder.path() / "demo" / "prefs.json";
  // A top level that is not an object, text after the object, an empty file and blanks alone all
  // count as damaged.
  for (const char* damaged : {"[]", "{} x", "", "  \n"}) {
    write_all(path, damaged);
    EXPECT_EQ(playground_prefs_load("demo"), std::pair(200.0f, 264.0f)) << damaged;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(read_all(folder.path() / "demo" / "prefs.json.bad"), damaged);
  }
  write_all(path, R"({"playground_sidebar_w": "310", "playground_side_w": 310.7})");
  // One value of the wrong type does not spoil the file: the width given as a string falls back to
  // 200, and its neighbour keeps 310.7.
  EXPECT_EQ(playground_prefs_load("demo"), std::pair(200.0f, 310.7f));
}

TEST(Prefs, ChangesRewriteTheFileKeepingUnknownKeys) {
  kiv::testkit::TempFolder folder;
  ScopedEnv prefs_dir("OSKEL_PREFS_DIR", folder.path().c_str());
  const auto path = folder.path() / "demo" / "prefs.json";
  write_all(path, R"({"theirs": [1, 2], "playground_side_w": 300})");
  Prefs prefs = load_prefs("demo");
  ASSERT_TRUE(prefs_set_number(prefs, "playground_sidebar_w", 250));
  // Keys come out sorted, and a number that was set is written as a float, 250.0, while the
  // untouched 300 stays an integer.
  EXPECT_EQ(
      read_all(path),
      "{\n  \"playground_side_w\": 300,\n  \"playground_sidebar_w\": 250.0,\n  \"theirs\": [\n"
      "    1,\n    2\n  ]\n}");
  const auto before = std::filesystem::last_write_time(path);
  ASSERT_TRUE(prefs_remove(prefs, "absent"));
  // Removing a key that is not there succeeds without rewriting the file.
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  ASSERT_TRUE(prefs_remove(prefs, "playground_side_w"));
  EXPECT_EQ(playground_prefs_load("demo"), std::pair(250.0f, 264.0f));
  // Nothing but the file is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

// A save writes beside the file under a name of its own (path, process id,
// a count of saves, ".tmp") and renames it over the file; one that fails
// leaves the old file and no temporary file behind.
TEST(Prefs, SavesGoThroughATemporaryFileOfTheirOwn) {
  kiv::testkit::TempFolder folder;
  const auto path = folder.path() / "demo" / "prefs.json";
  write_all(path, R"({"playground_side_w": 300})");
  Prefs prefs = read_prefs_file(path);
  // Every temporary name this process could use next is taken by a folder.
  const std::string stem = path.string() + "." + std::to_string(::getpid()) + ".";
  // A folder cannot be opened as a file for writing. The save count runs on through the process,
  // so a whole range of numbers is blocked instead of one.
  for (int n = 0; n < 1024; ++n)
    std::filesystem::create_directory(stem + std::to_string(n) + ".tmp");
  EXPECT_FALSE(prefs_set_number(prefs, "playground_sidebar_w", 250));
  EXPECT_EQ(read_all(path), R"({"playground_side_w": 300})");
  for (int n = 0; n < 1024; ++n) std::filesystem::remove(stem + std::to_string(n) + ".tmp");

  // The rename fails onto a folder that is not empty.
  const auto taken = folder.path() / "taken" / "prefs.json";
  // Writing a file below it turns prefs.json itself into a folder with content.
  write_all(taken / "inside", "x");
  Prefs blocked{taken, {}};
  EXPECT_FALSE(prefs_set_number(blocked, "playground_sidebar_w", 250));
  // Only the blocking folder remains, so the temporary file was removed after the failed rename.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(taken.parent_path()), {}), 1);

  // The same object that failed to save above can save once the names are free.
  ASSERT_TRUE(prefs_set_number(prefs, "playground_sidebar_w", 250));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

}  // namespace
}  // namespace oskel
