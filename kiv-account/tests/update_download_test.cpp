/*
 * Runs downloads against a scripted loopback server and checks what reaches the disk: a verified
 * package with owner-only access or, after a mismatch or a dropped transfer, no file. Tests build
 * a DownloadFixture, change its release or reply, then call failure(), which downloads into the
 * fixture's work folder and turns the outcome into text. The cache home points to a temporary
 * folder, so the user's own cache stays out of it.
 */
#include "kiv-account/update_download.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "update_server.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::loopback_config;
using testing::signed_release;
using testkit::HttpServer;
using testkit::RecordedRequest;
using testkit::ScopedEnv;
using testkit::ScriptedReply;
using testkit::TempFolder;

// lstat looks at the path itself, so a symlink is not followed to its target's mode. A path that
// cannot be read gives 0, which matches none of the expected modes.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// One package server whose reply the test sets, and a private cache home.
struct DownloadFixture {
  TempFolder home;
  ScopedEnv cache{"XDG_CACHE_HOME", home.path().c_str()};
  ScriptedReply reply{.body = fixture("package.bin")};
  // The handler reads reply at request time, so a test can still change it after construction.
  HttpServer server{[this](const RecordedRequest&) { return reply; }};
  UpdateConfig config = loopback_config(server);
  Release release = signed_release(config);
  fs::path folder = make_update_work_folder().value_or(fs::path{});
  fs::path package = folder / package_file_name(release.kind, release.version);

  std::string failure(const DownloadCallbacks& callbacks = {}) {
    auto result = download_and_verify(release, package, config, callbacks);
    return result ? std::string("verified") : result.error().message;
  }
};

TEST(UpdateDownload, WorkFolderIsPrivateUnderTheCacheHome) {
  DownloadFixture f;
  ASSERT_FALSE(f.folder.empty());
  EXPECT_EQ(f.folder.parent_path(), f.home.path() / "kiv" / "updates");
  EXPECT_EQ(mode_of(f.folder), 0700u);
  EXPECT_EQ(mode_of(f.home.path() / "kiv"), 0700u);
  auto second = make_update_work_folder();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, f.folder);
  // Both folders go, not just the newest one.
  clear_update_work_folders();
  EXPECT_FALSE(fs::exists(f.folder));
  EXPECT_FALSE(fs::exists(*second));
}

TEST(UpdateDownload, StoresAVerifiedPackageOnlyTheOwnerCanRead) {
  DownloadFixture f;
  std::vector<std::pair<std::uint64_t, bool>> reports;
  bool verifying = false;
  DownloadCallbacks callbacks{.progress = [&](std::uint64_t done, std::uint64_t,
                                              bool final) { reports.emplace_back(done, final); },
                              .verifying = [&] { verifying = true; }};
  EXPECT_EQ(f.failure(callbacks), "verified");
  EXPECT_EQ(testkit::read_file(f.package), fixture("package.bin"));
  EXPECT_EQ(mode_of(f.package), 0600u);
  ASSERT_FALSE(reports.empty());
  // The last report must be the one marked final and must carry the full size.
  EXPECT_EQ(reports.back(), std::make_pair(f.release.size, true));
  EXPECT_TRUE(verifying);
}

TEST(UpdateDownload, EveryMismatchLeavesNoFile) {
  std::string package = fixture("package.bin");
  struct Case {
    const char* what;
    std::string body;
    const char* text;
  };
  const Case cases[] = {
      {"one byte longer", package + "x", kDownloadTooLargeText},
      {"far longer", package + std::string(1'000'000, 'x'), kDownloadTooLargeText},
      // The hash is compared first, so a short body names the digest.
      {"truncated", package.substr(0, package.size() - 1), kDownloadDigestText},
      {"same size, other bytes", std::string(package.size(), 'z'), kDownloadDigestText},
  };
  for (const Case& c : cases) {
    DownloadFixture f;
    f.reply.body = c.body;
    EXPECT_EQ(f.failure(), c.text) << c.what;
    EXPECT_FALSE(fs::exists(f.package)) << c.what;
  }
}

TEST(UpdateDownload, RefusesBeforeRequestingWhatTheEntryDoesNotVouchFor) {
  DownloadFixture f;
  // The version is part of the signed text, so changing it alone breaks the signature.
  f.release.version = "2.4.1";  // not what was signed
  EXPECT_EQ(f.failure(), kBadSignatureText);
  DownloadFixture other_host;
  other_host.release.url = "http://127.0.0.1:1/v2.4.0/kiv_2.4.0_amd64.deb";
  EXPECT_EQ(other_host.failure(), "zip");
  // Neither server saw a request, so both checks ran before the download began.
  EXPECT_TRUE(f.server.requests().empty());
  EXPECT_TRUE(other_host.server.requests().empty());
}

TEST(UpdateDownload, TransportFailuresShowTheFallbackAndLeaveNoFile) {
  DownloadFixture dropped;
  dropped.reply.drop_after = 4;
  EXPECT_EQ(dropped.failure(), kDownloadStoppedText);
  EXPECT_FALSE(fs::exists(dropped.package));

  DownloadFixture missing;
  // An HTTP error keeps its status in the text, unlike the dropped connection above.
  missing.reply = ScriptedReply{.status = 404};
  EXPECT_EQ(missing.failure(), "status 404");  // a technical text: shown as the fallback later
  EXPECT_FALSE(fs::exists(missing.package));
}

TEST(UpdateDownload, NeverWritesThroughAPlantedFile) {
  DownloadFixture f;
  ASSERT_FALSE(f.folder.empty());
  testkit::write_file(f.folder / "elsewhere", "keep");
  // The link sits where the package would be written; following it would overwrite "elsewhere"
  // with the download.
  fs::create_symlink(f.folder / "elsewhere", f.package);
  const std::string outcome = f.failure();
  EXPECT_NE(outcome, "verified");
  EXPECT_EQ(testkit::read_file(f.folder / "elsewhere"), "keep") << outcome;
}

}  // namespace
}  // namespace kiv::account
