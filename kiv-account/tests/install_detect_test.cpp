/*
 * Checks how the kind of install is worked out from the program's path: a data folder beside it,
 * then the answers of the package tools, then whether the prefix can be written. Shell scripts on
 * a replaced PATH play dpkg-query and rpm, so the results don't depend on the machine's own
 * packages. The tests change one condition at a time on the same tree.
 */
#include "kiv-account/install_detect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;
using testkit::ScopedEnv;
using testkit::TempFolder;

// dpkg-query and rpm stand-ins that claim the file (exit 0) or not.
struct PackageTools {
  // Declared first because the other members use it; it is also destroyed last, after PATH is
  // restored.
  TempFolder temp;
  fs::path exe = temp.write("opt/kiv/bin/kiv-app", "", 0755);
  std::string path = (temp.path() / "shims").string();
  ScopedEnv shims{"PATH", path.c_str()};

  PackageTools() { fs::create_directories(temp.path() / "opt/kiv/share/kiv"); }
  // Writes to both outputs to show that only the exit code counts.
  void owns(const char* tool, bool yes) {
    temp.write(
        std::string("shims/") + tool,
        std::string("#!/bin/sh\necho noise; echo noise >&2; exit ") + (yes ? "0" : "1") + "\n",
        0755);
  }
};

TEST(InstallKind, AsksDpkgThenRpmThenLooksForAWritablePrefix) {
  PackageTools f;
  f.owns("dpkg-query", true);
  f.owns("rpm", true);
  // Both tools claim the file here, so the order of asking decides.
  EXPECT_EQ(detect_install_kind(f.exe), PackageFormat::deb);
  f.owns("dpkg-query", false);
  EXPECT_EQ(detect_install_kind(f.exe), PackageFormat::rpm);
  f.owns("rpm", false);
  EXPECT_EQ(detect_install_kind(f.exe), PackageFormat::tar);

  // Started through a link: the kind of what it points to.
  fs::create_symlink(f.exe, f.temp.path() / "kiv");
  EXPECT_EQ(detect_install_kind(f.temp.path() / "kiv"), PackageFormat::tar);

  // The folder above opt/kiv loses its write bit, so the tree can't be replaced there. Root
  // ignores such bits, hence the geteuid test.
  fs::permissions(f.temp.path() / "opt", fs::perms::owner_write, fs::perm_options::remove);
  if (::geteuid() != 0) {
    EXPECT_EQ(detect_install_kind(f.exe), PackageFormat::none);
  }
  // Put back before counting: the one entry left must be kiv itself.
  fs::permissions(f.temp.path() / "opt", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(std::distance(fs::directory_iterator(f.temp.path() / "opt"), {}), 1);  // no probe left

  // No share/kiv beside: not packaged, whatever the tools say.
  f.owns("dpkg-query", true);
  fs::remove_all(f.temp.path() / "opt/kiv/share");
  EXPECT_EQ(detect_install_kind(f.exe), PackageFormat::none);
  EXPECT_EQ(detect_install_kind(""), PackageFormat::none);
}

TEST(InstallKind, PackagedNeedsTheDataFolderBesideTheProgram) {
  TempFolder temp;
  fs::path exe = temp.write("p/bin/kiv-app", "");
  EXPECT_FALSE(is_packaged(exe));
  // A plain file with the right name is not enough.
  temp.write("p/share/kiv", "a file");
  EXPECT_FALSE(is_packaged(exe));
  fs::remove(temp.path() / "p/share/kiv");
  fs::create_directories(temp.path() / "p/share/kiv");
  EXPECT_TRUE(is_packaged(exe));
}

TEST(InstallKind, RunQuietOnlyReportsSuccess) {
  TempFolder temp;
  std::string path = temp.path().string();
  ScopedEnv shims("PATH", path.c_str());
  EXPECT_FALSE(run_quiet("/x", "no-such-tool", "-S"));
  // The script succeeds only if the flag comes first and the path second, though run_quiet takes
  // the path first.
  temp.write("args", "#!/bin/sh\n[ \"$1\" = -S ] && [ \"$2\" = /x ]\n", 0755);
  EXPECT_TRUE(run_quiet("/x", "args", "-S"));
  EXPECT_FALSE(run_quiet("/y", "args", "-S"));
}

}  // namespace
}  // namespace kiv::account
