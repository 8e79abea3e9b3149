// Which launch arguments are Markdown files to open.

#include "kiv-shell/file_arguments.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::shell::file_arguments;

// File names in the arguments are relative, so each test runs with the temp folder as its current
// directory. That directory belongs to the whole process, so it has to be put back.
class FileArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    m_old = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
  }
  // Runs before the members are destroyed, so the process has already left the folder when it goes
  // away.
  void TearDown() override { std::filesystem::current_path(m_old); }

  kiv::testkit::TempFolder folder;

 private:
  std::filesystem::path m_old;
};

TEST_F(FileArguments, KeepsOnlyExistingMarkdownFilesInArgumentOrder) {
  folder.write("notes.MD", "# a");
  folder.write("a.markdown", "# b");
  // The file really exists, so "-v" can't be dropped merely for being missing.
  folder.write("-v", "flag named like a file");
  folder.write("x.mdown.txt", "not markdown");
  folder.write(".md", "no extension: its only dot is its first byte");
  std::filesystem::create_directory(folder.path() / "dir.md");
  std::filesystem::create_directories(folder.path() / "kiv:" / "" / "open");
  const std::vector<std::string> arguments = {"-v",          "notes.MD", "kiv://open/note.md",
                                              "dir.md",      ".md",      "missing.md",
                                              "x.mdown.txt", "",         "a.markdown"};
  const auto files = file_arguments(arguments);
  // Two of nine arguments remain. "notes.MD" shows that the case of the extension doesn't matter;
  // "dir.md" is a folder and "missing.md" isn't there.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "notes.MD");
  EXPECT_EQ(files[1], "a.markdown");
}

TEST_F(FileArguments, FollowsLinksToFilesButNotToFolders) {
  folder.write("real.md", "x");
  std::filesystem::create_directory(folder.path() / "folder.md");
  std::filesystem::create_symlink("real.md", folder.path() / "link.md");
  std::filesystem::create_directory_symlink("folder.md", folder.path() / "folderlink.md");
  const auto files = file_arguments({"link.md", "folderlink.md"});
  // Both links end in ".md" and both targets exist, so only the kind of target tells them apart.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], "link.md");
}

}  // namespace
