// Opening links with a stand-in xdg-open first on PATH that records what it got.

#include "oskel-platform/open_url.h"

#include <gmock/gmock.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

namespace fs = std::filesystem;
namespace testkit = kiv::testkit;

// Writes its argument count and arguments (NUL-ended) to a new file in
// $OPENER_RECORDS, makes some noise on its output and exits $OPENER_EXIT.
constexpr const char* kStandIn = R"(#!/bin/sh
out="$OPENER_RECORDS/$$"
{ printf '%s\n' "$#"; for a in "$@"; do printf '%s\0' "$a"; done; } > "$out.tmp"
mv "$out.tmp" "$out"
echo noise; echo noise >&2
exit "${OPENER_EXIT:-0}"
)";

// Standard error into a pipe for one test, to read what the reaper logs.
class StderrPipe {
 public:
  // Descriptor 2 is duplicated before it is replaced, since the destructor needs the old one to
  // put it back. The extra write end is closed, leaving descriptor 2 as this process's own way
  // into the pipe.
  StderrPipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    m_read = ends[0];
    m_saved = ::dup(2);
    ::dup2(ends[1], 2);
    ::close(ends[1]);
  }
  // Standard error is restored first; only then are the saved copy and the read end closed.
  ~StderrPipe() {
    ::dup2(m_saved, 2);
    ::close(m_saved);
    ::close(m_read);
  }
  // Everything written so far, waiting up to `limit` for `wanted` to appear.
  std::string read_until(const std::string& wanted,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // Text is kept across calls, so a later call also finds what an earlier one read. On timeout
    // it returns what it has, and the caller does the comparing.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_text.find(wanted) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd fd{m_read, POLLIN, 0};
      // Waits in slices of 100 ms, so the deadline is checked again even when nothing is written.
      if (::poll(&fd, 1, 100) <= 0) continue;
      char buffer[512];
      ssize_t got = ::read(m_read, buffer, sizeof buffer);
      if (got > 0) m_text.append(buffer, static_cast<std::size_t>(got));
    }
    return m_text;
  }

 private:
  int m_read = -1, m_saved = -1;
  std::string m_text;
};

class OpenUrlTest : public ::testing::Test {
 protected:
  OpenUrlTest() {
    m_home.write("bin/xdg-open", kStandIn, 0755);
    fs::create_directories(records());
    fs::create_directories(m_home.path() / "vault");
    m_path.set((":relative:" + (m_home.path() / "bin").string() + ":/usr/bin:/bin").c_str());
    m_records.set(records().c_str());
  }
  fs::path records() const { return m_home.path() / "records"; }
  fs::path vault() const { return m_home.path() / "vault"; }

  // The arguments of each opener run so far, waiting for `count` runs.
  std::vector<std::vector<std::string>> runs(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::vector<std::string>> found;
    while (std::chrono::steady_clock::now() < deadline) {
      // Each pass reads the folder afresh, so a run is not counted twice.
      found.clear();
      for (const auto& entry : fs::directory_iterator(records())) {
        // The script renames its file only when it is complete, so a .tmp file may still be half
        // written.
        if (entry.path().extension() == ".tmp") continue;
        std::string bytes = testkit::read_file(entry.path());
        std::size_t newline = bytes.find('\n');
        std::vector<std::string> arguments;
        // For the bytes "1", newline, "tel:1", zero, the newline is at 1 and the argument starts
        // at 2. The zero at 7 ends it, and the next start, 8, is the end of the data. Splitting at
        // zeros keeps spaces and newlines inside an argument.
        for (std::size_t at = newline + 1; at < bytes.size();) {
          std::size_t nul = bytes.find('\0', at);
          arguments.push_back(bytes.substr(at, nul - at));
          at = nul + 1;
        }
        // The count comes from the shell's own view of its arguments, so a mismatch means the
        // record was split wrongly.
        EXPECT_EQ(bytes.substr(0, newline), std::to_string(arguments.size()));
        found.push_back(arguments);
      }
      // Extra runs are returned too, so a caller that compares the whole list notices them.
      if (found.size() >= count) break;
      ::poll(nullptr, 0, 20);
    }
    return found;
  }

  // Declared first, so the folder outlives the two environment settings that point into it.
  testkit::TempFolder m_home;
  testkit::ScopedEnv m_path{"PATH", nullptr};
  testkit::ScopedEnv m_records{"OPENER_RECORDS", nullptr};
};

TEST_F(OpenUrlTest, HandsTheTextOverAsOneUnchangedArgument) {
  // Full of characters a shell would act on. If one ever saw this text, it would cut it up and the
  // touch would leave a file named x in the working folder, which is checked below.
  const std::string text = "https://example.org/a b?q=$(touch x);c=`id`&d='e'|f";
  ASSERT_TRUE(open_url(text));
  EXPECT_EQ(runs(1), (std::vector<std::vector<std::string>>{{text}}));
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(OpenUrlTest, StartsOneOpenerPerQueuedLink) {
  std::vector<std::string> texts = {"https://a.org", "https://b.org", "tel:1"};
  open_links(texts);
  auto found = runs(3);
  ASSERT_EQ(found.size(), 3u);
  std::vector<std::string> opened;
  for (const auto& arguments : found)
    opened.insert(opened.end(), arguments.begin(), arguments.end());
  // The openers are separate processes and the folder is listed in no set order, so the order of
  // links is not compared.
  EXPECT_THAT(opened, ::testing::UnorderedElementsAreArray(texts));
}

TEST_F(OpenUrlTest, OpensOnlyWebMailPhoneAndVaultFiles) {
  testkit::write_file(vault() / "My Note.md", "x");
  testkit::write_file(m_home.path() / "outside.md", "x");
  // The link lies inside the vault but its target does not. It must be refused, so a path has to
  // be judged by where it really leads.
  fs::create_symlink(m_home.path() / "outside.md", vault() / "escape.md");
  std::vector<fs::path> roots = {vault()};
  // The scheme is accepted in any case, and a plain path only when the file exists under one of
  // the roots.
  const std::vector<std::string> good_texts = {"http://x.org", "HTTPS://x.org", "mailto:a@b.org",
                                               "tel:+4912345", (vault() / "My Note.md").string()};
  for (const std::string& good : good_texts) EXPECT_TRUE(link_may_open(good, roots)) << good;
  // A leading dash could be taken for an option by the opener. The others are schemes not on the
  // list, a relative path, a line break, empty text, and paths that are missing or end up outside
  // the vault.
  const std::vector<std::string> bad_texts = {"-x",
                                              "--help",
                                              "javascript:alert(1)",
                                              "file:///etc/passwd",
                                              "notes/a.md",
                                              "ftp://x",
                                              "https://x.org/\nline",
                                              "",
                                              (m_home.path() / "outside.md").string(),
                                              (vault() / "escape.md").string(),
                                              (vault() / "missing.md").string(),
                                              (vault() / "../outside.md").string()};
  for (const std::string& bad : bad_texts) EXPECT_FALSE(link_may_open(bad, roots)) << bad;
  // Without roots no file may be opened, not even one accepted above.
  EXPECT_FALSE(link_may_open((vault() / "My Note.md").string(), {}));

  auto refused = open_url("-x");
  // Stops the test here on an unexpected success, because the next line reads the error.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, kiv::ErrorKind::permission);
  ASSERT_TRUE(open_url((vault() / "My Note.md").string(), roots));
  EXPECT_EQ(runs(1), (std::vector<std::vector<std::string>>{{(vault() / "My Note.md").string()}}));
}

TEST_F(OpenUrlTest, SaysWhenNoOpenerIsInstalled) {
  fs::remove(m_home.path() / "bin/xdg-open");
  // An opener in the working folder is never the one found.
  testkit::write_file(fs::current_path() / "xdg-open", "");
  // Made executable, so that only its place in the working folder can rule it out.
  fs::permissions(fs::current_path() / "xdg-open", fs::perms::owner_all);
  // The system folders are dropped from PATH, or an xdg-open installed on the machine could be
  // found.
  m_path.set((":" + (m_home.path() / "bin").string()).c_str());
  testing::internal::CaptureStderr();
  std::vector<std::string> texts = {"https://a.org", "mailto:x@y.org"};
  open_links(texts);
  std::string printed = testing::internal::GetCapturedStderr();
  // The working folder is not part of the temporary home, so this file has to be removed by hand.
  fs::remove(fs::current_path() / "xdg-open");
  // One line per link: the first failure does not keep the second from being tried.
  EXPECT_EQ(printed,
            "oskel: open_url(https://a.org): No such file or directory\n"
            "oskel: open_url(mailto:x@y.org): No such file or directory\n");
}

// An opener that fails after it started is not heard of, and its output
// goes nowhere.
TEST_F(OpenUrlTest, AnOpenerThatFailsIsNotHeardOf) {
  testkit::ScopedEnv exit_code("OPENER_EXIT", "3");
  // Must be in place before the opener starts, so that a standard error it inherited would lead
  // into this pipe.
  StderrPipe errors;
  ASSERT_TRUE(open_url("https://fails.example"));
  // The record appears before the script makes its noise and exits, so this shows only that the
  // opener started.
  EXPECT_EQ(runs(1).size(), 1u);
  // No newline is expected, so this waits the full second, giving the script time to fail and any
  // message time to arrive.
  EXPECT_EQ(errors.read_until("\n", std::chrono::seconds(1)), "");
}

}  // namespace
}  // namespace oskel
