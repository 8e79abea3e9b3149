/*
 * These tests run find_on_path against a small tree of files that the fixture builds anew for each
 * test. One test covers which entry wins: search paths are joined from the tree's folders with
 * ':', and the result must be the first folder holding an executable regular file of that name.
 * The other moves into a folder that holds a match and checks that empty and relative entries
 * still find nothing.
 */
#include "base/find_on_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class FindOnPathTest : public ::testing::Test {
 protected:
  // Each folder stands for one case: local/bin lacks the name, dir holds a folder of that name,
  // plain a file with mode 0644, and link a symlink to the real executable, which counts as a
  // match.
  void SetUp() override {
    m_root.write("usr/bin/tesseract", "#!/bin/sh\n", 0755);
    m_root.write("local/bin/other", "#!/bin/sh\n", 0755);
    fs::create_directories(m_root.path() / "dir/tesseract");
    m_root.write("plain/tesseract", "not executable", 0644);
    fs::create_directories(m_root.path() / "link");
    fs::create_symlink(m_root.path() / "usr/bin/tesseract", m_root.path() / "link/tesseract");
  }
  std::string dir(const char* name) const { return (m_root.path() / name).string(); }
  testkit::TempFolder m_root;
};

TEST_F(FindOnPathTest, TakesTheFirstExecutableRegularFile) {
  EXPECT_EQ(find_on_path(dir("local/bin") + ":" + dir("usr/bin"), "tesseract"),
            fs::path(dir("usr/bin") + "/tesseract"));
  // A folder of that name and a file without execute permission are passed over.
  EXPECT_EQ(find_on_path(dir("dir") + ":" + dir("plain") + ":" + dir("link"), "tesseract"),
            fs::path(dir("link") + "/tesseract"));
  // A trailing '/' gets no second one.
  EXPECT_EQ(find_on_path(dir("usr/bin") + "/", "tesseract"),
            fs::path(dir("usr/bin") + "/tesseract"));
  EXPECT_EQ(find_on_path(dir("usr/bin"), "missing"), std::nullopt);
  // usr/bin/tesseract exists under this folder, so only the slash in the name can make the search
  // fail.
  EXPECT_EQ(find_on_path(dir("usr"), "bin/tesseract"), std::nullopt);
}

TEST_F(FindOnPathTest, NeverLooksInTheWorkingFolder) {
  fs::path saved = fs::current_path();
  // With this as the working folder, an entry such as "." or "./" would find tesseract if it were
  // followed.
  fs::current_path(m_root.path() / "usr/bin");
  for (const char* path : {"", ":", "::", "bin", "./", "."})
    EXPECT_EQ(find_on_path(path, "tesseract"), std::nullopt) << '"' << path << '"';
  // The empty entry is skipped without ending the search.
  EXPECT_EQ(find_on_path(":" + dir("link"), "tesseract"), fs::path(dir("link") + "/tesseract"));
  // The working folder belongs to the whole process, so later tests would inherit the change.
  fs::current_path(saved);
}

}  // namespace
}  // namespace kiv
