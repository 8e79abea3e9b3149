/*
 * Tests the install path from both sides of Kiv's exit: what is checked before it quits, what the
 * helper does to a tarball tree or a deb, and what the next start reads back. A package travels
 * with a PackageClaim of kind, version, size and signature, made here by a throwaway TestSigner.
 * The real tar runs on small trees, while pkexec and the dpkg tools are scripts on a replaced PATH
 * that record what they were given. Failure cases check both the message and that the old install
 * is unchanged.
 */
#include "kiv-account/install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/run_child_process.h"
#include "kiv-account/install_tree.h"
#include "kiv-account/update_download.h"
#include "test_signer.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;
using testing::TestSigner;
using testkit::read_file;
using testkit::ScopedEnv;
using testkit::TempFolder;

// The list must not be empty. A failed ASSERT returns from this helper only; the calling test is
// marked failed but goes on.
void run(std::vector<std::string> arguments) {
  std::string program = arguments.front();
  arguments.erase(arguments.begin());
  ChildRun run = run_child_process(ChildCommand{.program = program, .arguments = arguments});
  ASSERT_TRUE(run.status.success()) << program << ": " << run.stderr_bytes;
}

// A Kiv tree: the program, its data folder and, unless told, the marker.
fs::path make_tree(const TempFolder& temp, const std::string& at, const std::string& program,
                   bool marker = true) {
  temp.write(at + "/bin/kiv-app", program, 0755);
  temp.write(at + "/share/kiv/data", "d");
  if (marker) temp.write(at + "/" + kInstallRootMarker, "");
  return temp.path() / at;
}

// Sorted because directory_iterator gives no fixed order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Folders a, b and c each miss one condition: a has a folder where the program should be, b a file
// where the data folder should be, c a program link that leads nowhere.
TEST(FindInstallRoot, TakesTheFirstFolderHoldingTheProgramAndItsData) {
  TempFolder temp;
  fs::create_directory(temp.path() / "empty");
  EXPECT_FALSE(find_install_root(temp.path() / "empty"));
  EXPECT_FALSE(find_install_root(temp.path() / "missing"));

  fs::path unpacked = temp.path() / "unpacked";
  temp.write("unpacked/README", "a plain file");
  fs::create_directories(unpacked / "a/bin/kiv-app");  // a folder, not the program
  fs::create_directories(unpacked / "a/share/kiv");
  temp.write("unpacked/b/bin/kiv-app", "x");
  temp.write("unpacked/b/share/kiv", "a file, not a folder");
  temp.write("unpacked/c/bin/real", "x");
  fs::create_directories(unpacked / "c/share/kiv");
  fs::create_symlink("missing", unpacked / "c/bin/kiv-app");  // dangling
  EXPECT_FALSE(find_install_root(unpacked));

  fs::remove(unpacked / "c/bin/kiv-app");
  // The same link now reaches a real file, so links are followed. a and b are still there and must
  // be passed over.
  fs::create_symlink("real", unpacked / "c/bin/kiv-app");
  EXPECT_EQ(find_install_root(unpacked), unpacked / "c");
}

// An installed tarball Kiv at <prefix>/kiv, and a signed 2.4.0 archive.
struct TarInstall {
  TempFolder temp;
  TestSigner signer;
  fs::path root = make_tree(temp, "prefix/kiv", "old");
  fs::path package = temp.path() / "kiv-2.4.0-linux-x64.tar.gz";

  // new_marker decides whether the packed tree carries the marker; the installed one always has it
  // at first.
  explicit TarInstall(bool new_marker = true) {
    make_tree(temp, "src/kiv-2.4.0", "new", new_marker);
    repack({});
  }
  // Names in `extra` are taken from the temporary folder and kept verbatim.
  void repack(const std::vector<std::string>& extra) {
    // P makes tar keep member names as given, including "../", which it would otherwise strip. f
    // must be the last letter because the archive name follows it.
    std::vector<std::string> command{
        "tar", "-czPf", package.string(), "-C", (temp.path() / "src").string(), "kiv-2.4.0"};
    if (!extra.empty()) command.insert(command.end(), {"-C", temp.path().string()});
    command.insert(command.end(), extra.begin(), extra.end());
    run(command);
  }
  // Signs the package as it is on disk now, so call it again after repack or the claim still
  // describes the old bytes.
  PackageClaim claim() const {
    return signer.claim(InstallKind::linux_x64_tar, "2.4.0", read_file(package));
  }
  Result<void> install(const PackageClaim& claim, const std::string& key) {
    return install_tar_update(package, claim, root, key);
  }
};

TEST(TarInstall, ExchangesTheVerifiedTreeAndLeavesNothingBeside) {
  TarInstall f;
  auto installed = f.install(f.claim(), f.signer.public_key());
  ASSERT_TRUE(installed) << installed.error().message;
  EXPECT_EQ(read_file(f.root / "bin/kiv-app"), "new");
  // No unpacked copy or saved old tree may stay in the prefix.
  EXPECT_EQ(names_in(f.root.parent_path()), std::vector<std::string>{"kiv"});
}

TEST(TarInstall, AnyFailedCheckChangesNothing) {
  // spoil may change the fixture, the claim or the key just before the install. Rows that name no
  // message expect the general check failure.
  struct Case {
    const char* name;
    std::function<void(TarInstall&, PackageClaim&, std::string&)> spoil;
    const char* expected = kInstallCheckFailedText;
    bool new_marker = true;
  };
  const Case cases[] = {
      {"another key",
       [](TarInstall&, PackageClaim&, std::string& key) { key = TestSigner().public_key(); }},
      {"claim edited",
       [](TarInstall&, PackageClaim& claim, std::string&) { claim.version = "2.4.1"; }},
      {"package swapped",
       [](TarInstall& f, PackageClaim&, std::string&) {
         // One more byte changes both size and digest, while the claim still describes the old
         // package.
         testkit::write_file(f.package, read_file(f.package) + "x");
       }},
      {"package is a link",
       [](TarInstall& f, PackageClaim&, std::string&) {
         // The link leads to the very bytes that were signed, so the refusal is about the link and
         // not the content.
         fs::rename(f.package, f.temp.path() / "real.tar.gz");
         fs::create_symlink(f.temp.path() / "real.tar.gz", f.package);
       }},
      {"root without marker",
       [](TarInstall& f, PackageClaim&, std::string&) { fs::remove(f.root / kInstallRootMarker); },
       kOwnFolderText},
      {"tree without marker", [](TarInstall&, PackageClaim&, std::string&) {}, kNoKivInsideText,
       false},
      // Signed archives whose members reach outside the folder they unpack in.
      {"a member climbs out",
       [](TarInstall& f, PackageClaim& claim, std::string&) {
         // The file is needed only while tar packs it under the name "../../../escaped". It is
         // removed afterwards, so finding it after the install would prove that unpacking wrote
         // outside its folder.
         f.temp.write("escaped", "from the archive");
         f.repack({"--transform", "s,^escaped$,../../../escaped,", "escaped"});
         fs::remove(f.temp.path() / "escaped");
         // Signed again, so the signature passes and it is the unpacking that has to refuse.
         claim = f.claim();
       },
       kUnpackFailedText},
      {"a member goes through a link",
       [](TarInstall& f, PackageClaim& claim, std::string&) {
         // The tree holds a link to the temporary folder, and a later member is named as if it lay
         // below that link. Unpacked naively, it would land outside.
         fs::create_symlink(f.temp.path(), f.temp.path() / "src/kiv-2.4.0/out");
         f.temp.write("escaped", "from the archive");
         f.repack({"--transform", "s,^escaped$,kiv-2.4.0/out/escaped,", "escaped"});
         fs::remove(f.temp.path() / "escaped");
         claim = f.claim();
       },
       kUnpackFailedText},
  };
  for (const Case& c : cases) {
    // A new fixture for each row, so no spoiled state carries over.
    TarInstall f(c.new_marker);
    PackageClaim claim = f.claim();
    std::string key = f.signer.public_key();
    c.spoil(f, claim, key);
    auto installed = f.install(claim, key);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error().message, c.expected) << c.name;
    EXPECT_EQ(read_file(f.root / "bin/kiv-app"), "old") << c.name;
    EXPECT_EQ(names_in(f.root.parent_path()), std::vector<std::string>{"kiv"}) << c.name;
    EXPECT_FALSE(fs::exists(f.temp.path() / "escaped")) << c.name;
  }
}

// The claim reaches the helper as plain command-line arguments, so reading them back has to be
// strict.
TEST(InstallHelper, ArgumentsRoundTripAndMalformedOnesAreRefused) {
  TestSigner signer;
  PackageClaim claim = signer.claim(InstallKind::linux_x64_deb, "2.4.0", "bytes");
  auto arguments = package_claim_arguments(claim, "/p/kiv.deb");
  EXPECT_EQ(arguments[0], "linux-x64-deb");
  auto read = read_package_claim(arguments);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->signature, claim.signature);
  // "bytes" is 5 characters long.
  EXPECT_EQ(read->size, 5u);
  // Each pair replaces one argument: an unknown kind, a version of two parts, then sizes that are
  // one above 800000000, not purely digits, or zero.
  for (auto [index, value] :
       {std::pair{0, "linux-x64-zip"}, {2, "2.4"}, {4, "800000001"}, {4, "5x"}, {4, "0"}}) {
    auto bad = arguments;
    bad[static_cast<std::size_t>(index)] = value;
    EXPECT_FALSE(read_package_claim(bad)) << value;
  }
}

// A Kiv installed at <temp>/kiv with its helper, for the steps before quitting.
struct PreparedFixture {
  // root, helper and package are written below temp, so it stays first.
  TempFolder temp;
  fs::path root = make_tree(temp, "kiv", "#!/bin/sh\n");
  fs::path helper = temp.write("kiv/bin/kiv-update-install", "", 0755);
  fs::path work = temp.path() / "work";
  fs::path package = temp.write("work/kiv-2.4.0-linux-x64.tar.gz", "not gzip");

  // Turns the result into one text, so that success compares like a failure.
  std::string failure(InstallKind kind) {
    auto prepared = prepare_install(kind, package, work, root / "bin/kiv-app");
    return prepared ? "prepared" : prepared.error();
  }
};

TEST(PrepareInstall, ReportsWhatWouldFailBeforeKivQuits) {
  PreparedFixture f;
  {
    // PATH points to a folder that doesn't exist, so pkexec can't be found. The inner scope
    // restores it before tar is needed.
    ScopedEnv no_pkexec("PATH", (f.temp.path() / "nothing").c_str());
    EXPECT_EQ(f.failure(InstallKind::linux_x64_deb), kNeedsPkexecText);
  }
  EXPECT_EQ(f.failure(InstallKind::linux_x64_tar), kUnpackFailedText);
  fs::create_directories(f.temp.path() / "src/empty");
  // A sound archive without a Kiv tree gives a different message from one that can't be unpacked.
  run({"tar", "-czf", f.package.string(), "-C", (f.temp.path() / "src").string(), "empty"});
  EXPECT_EQ(f.failure(InstallKind::linux_x64_tar), kNoKivInsideText);
  make_tree(f.temp, "src/kiv-2.4.0", "new");
  run({"tar", "-czf", f.package.string(), "-C", (f.temp.path() / "src").string(), "kiv-2.4.0"});
  EXPECT_EQ(f.failure(InstallKind::linux_x64_tar), "prepared");
  // The trial unpacking removes its folder again.
  EXPECT_FALSE(fs::exists(f.work / "unpacked"));
  // The package is still good at this point; only the installed folder is no longer marked as
  // Kiv's own.
  fs::remove(f.root / kInstallRootMarker);
  EXPECT_EQ(f.failure(InstallKind::linux_x64_tar), kOwnFolderText);
}

// Follows the whole chain: the script waits for a process to end, runs the helper through pkexec,
// saves its output in the result file and starts the app.
TEST(RestartScript, RunsTheHelperThroughPkexecThenStartsKivAgain) {
  TempFolder temp;
  // pkexec and the helper record what reached them; the app marks its start.
  temp.write("shims/pkexec",
             "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/pkexec.args\"\nexec \"$@\"\n", 0755);
  // Prints its first and third arguments, the kind and the version, to show that the claim arrives
  // in order.
  fs::path helper = temp.write("helper", "#!/bin/sh\necho \"helper $1 $3\"\n", 0755);
  fs::path app = temp.write("app", "#!/bin/sh\ntouch \"$(dirname \"$0\")/restarted\"\n", 0755);
  std::string path = (temp.path() / "shims").string() + ":/usr/bin:/bin";
  ScopedEnv shims("PATH", path.c_str());

  // A process that has already ended and been waited for, so the script has nothing to wait for
  // and the test doesn't hang.
  auto gone = ChildProcess::spawn(SpawnOptions{.program = "true"});
  ASSERT_TRUE(gone);
  pid_t ended = gone->pid();
  gone->wait();
  TestSigner signer;
  RestartRequest request{.wait_for = ended,
                         .helper = helper,
                         .app = app,
                         .result = temp.path() / "result",
                         .claim = signer.claim(InstallKind::linux_x64_deb, "2.4.0", "x"),
                         .package = temp.path() / "kiv_2.4.0_amd64.deb"};
  auto script = start_restart_script(request);
  ASSERT_TRUE(script);
  // Everything checked below is written by the script, so it must have ended first.
  EXPECT_TRUE(script->wait().success());
  EXPECT_EQ(read_file(temp.path() / "result"), "helper linux-x64-deb 2.4.0\n");
  EXPECT_TRUE(read_file(temp.path() / "shims/pkexec.args")
                  .starts_with(helper.string() + " linux-x64-deb "));
  EXPECT_TRUE(fs::exists(temp.path() / "restarted"));
}

// Runs the built helper itself. The claim matches the package in every field but is signed by a
// stranger, so the key alone causes the refusal. The reason goes to standard output, where the
// restart script picks it up.
TEST(InstallHelper, TheProgramRefusesAPackageItCannotVouchFor) {
  TempFolder temp;
  fs::path package = temp.write("kiv_2.4.0_amd64.deb", "not a release");
  TestSigner stranger;  // not the build's key
  PackageClaim claim = stranger.claim(InstallKind::linux_x64_deb, "2.4.0", "not a release");
  ChildRun run = run_child_process(
      ChildCommand{.program = std::string(KIV_BUILD_DIR) + "/kiv-account/kiv-update-install",
                   .arguments = package_claim_arguments(claim, package)});
  EXPECT_EQ(run.stdout_bytes, std::string(kInstallCheckFailedText) + "\n");
  EXPECT_EQ(run.status.code, 1);
  // A refused package stays where the user had it.
  EXPECT_TRUE(fs::exists(package));
}

// dpkg stand-ins: the package declares kiv <declared>, kiv <installed> is
// installed, and dpkg -i records the bytes it was given.
struct DebTools {
  TempFolder temp;
  std::string path = (temp.path() / "shims").string() + ":/usr/bin:/bin";
  ScopedEnv shims{"PATH", path.c_str()};
  TestSigner signer;
  fs::path package = temp.write("user/kiv_2.4.0_amd64.deb", "deb bytes");
  fs::path installed_bytes = temp.path() / "installed";

  DebTools(const std::string& name, const std::string& declared, const std::string& installed) {
    // The doubled backslash leaves \n for the shell's printf, so name and version come out on two
    // lines.
    temp.write("shims/dpkg-deb", "#!/bin/sh\nprintf '" + name + "\\n" + declared + "\\n'\n", 0755);
    temp.write("shims/dpkg-query", "#!/bin/sh\nprintf '" + installed + "'\n", 0755);
    temp.write("shims/dpkg", "#!/bin/sh\ncat \"$2\" > " + installed_bytes.string() + "\n", 0755);
    fs::create_directory(temp.path() / "private");
  }
  Result<void> install() {
    PackageClaim claim = signer.claim(InstallKind::linux_x64_deb, "2.4.0", "deb bytes");
    // The claim is always for 2.4.0; only what the tools report varies between rows.
    return install_system_package(package, claim, signer.public_key(), temp.path() / "private");
  }
};

// Epoch and revision don't count: "2.4.0-1" matches the signed 2.4.0, and "1:2.3.3-2" is older
// than it although its epoch would win by Debian's rules. 2.10.0 is newer than 2.4.0 because parts
// compare as numbers; as text it would sort lower. An equal version is refused too.
TEST(InstallHelper, InstallsOnlyKivOfTheSignedVersionAndNewerThanInstalled) {
  struct Case {
    std::string name, declared, installed;
    const char* failure;  // none when it installs
  };
  const Case cases[] = {
      {"kiv", "2.4.0-1", "1:2.3.3-2", nullptr},
      {"other", "2.4.0", "2.3.3", kInstallCheckFailedText},
      {"kiv", "2.4.1", "2.3.3", kInstallCheckFailedText},
      {"kiv", "2.4.0", "2.4.0", kInstallNotNewerText},
      {"kiv", "2.4.0", "2.10.0", kInstallNotNewerText},
  };
  for (const Case& c : cases) {
    DebTools f(c.name, c.declared, c.installed);
    auto result = f.install();
    EXPECT_EQ(result ? "installed" : result.error().message, c.failure ? c.failure : "installed")
        << c.name << " " << c.declared << " over " << c.installed;
    // The record file exists only if dpkg was run, so a refusal must come before that call.
    EXPECT_EQ(fs::exists(f.installed_bytes), c.failure == nullptr);
    if (!c.failure) {
      EXPECT_EQ(read_file(f.installed_bytes), "deb bytes");
    }
    EXPECT_TRUE(fs::is_empty(f.temp.path() / "private"));  // the root copy is gone either way
  }
}

TEST(InstallResult, TheNextStartReadsTheHelpersLastWordOnce) {
  TempFolder home;
  // Moves the result file into the temporary folder, away from the user's real cache.
  ScopedEnv cache("XDG_CACHE_HOME", home.path().c_str());
  EXPECT_FALSE(take_install_result());
  testkit::write_file(install_result_path(), "installed\n");
  EXPECT_TRUE(take_install_result()->installed);
  // The first read used the result up, so one install is reported once.
  EXPECT_FALSE(take_install_result());
  // An empty file still counts as a result: the helper ended without a word, which is shown as not
  // installed.
  testkit::write_file(install_result_path(), "");
  EXPECT_EQ(take_install_result()->text, kNotInstalledText);
  // The closing line end is not part of the text shown.
  testkit::write_file(install_result_path(), std::string(kInstallNotNewerText) + "\n");
  EXPECT_EQ(take_install_result()->text, kInstallNotNewerText);
}

}  // namespace
}  // namespace kiv::account
