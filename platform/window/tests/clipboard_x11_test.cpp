// The X11 clipboard against a private Xvfb, with xclip as the other program.

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/child_process.h"
#include "clipboard_fixture.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "window/clipboard.h"
#include "x11_testkit/xvfb.h"

namespace kiv::window {
namespace {

using ::testing::IsSupersetOf;

// Pits m_clipboard against a second X client. xclip_out reads a selection from outside, which
// checks what the clipboard serves, and xclip_in makes xclip the owner, which gives the clipboard
// something foreign to read.
class X11ClipboardTest : public ClipboardOnServerTest<testkit::XvfbServer> {
 protected:
  std::string display() const { return m_server->display(); }

  // What xclip reads from the selection ("" and a failure when it finds nothing).
  Result<std::string> xclip_out(const std::string& target,
                                const std::string& selection = "clipboard") {
    return testkit::run_x11_tool(display(), "xclip", {"-o", "-selection", selection, "-t", target});
  }

  // Starts xclip holding `bytes` under `target` and waits until it owns the
  // selection (xclip offers no MULTIPLE; we do); it keeps serving until the
  // test ends.
  void xclip_in(const std::string& bytes, const std::string& target,
                const std::string& selection = "clipboard") {
    // The count of programs started so far keeps the names apart (in-0, in-1), so a second call
    // does not overwrite the input of an xclip that still runs.
    auto file = m_files.write("in-" + std::to_string(m_xclips.size()), bytes);
    // A failed ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_EQ(std::filesystem::file_size(file), bytes.size()) << "the disk is full";
    SpawnOptions options;
    options.program = "xclip";
    // -quiet keeps xclip in the foreground. Without it xclip forks and its parent exits, and the
    // ChildProcess would no longer stand for the selection's owner.
    options.arguments = {"-quiet", "-selection", selection, "-t", target, "-i", file.string()};
    options.stdout_mode = StdioMode::null;
    options.stderr_mode = StdioMode::null;
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error().message;
    m_xclips.push_back(std::move(*child));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // Spawning returns before xclip has claimed anything, so a read at once could still reach
      // the previous owner. Finding the target is not enough either: after our own write of text,
      // UTF8_STRING is already on offer, and only the missing MULTIPLE shows that the owner has
      // changed.
      auto offered = xclip_out("TARGETS", selection);
      if (offered && offered->find(target) != std::string::npos &&
          offered->find("MULTIPLE") == std::string::npos)
        return;
    }
    FAIL() << "xclip did not take the selection";
  }

  testkit::TempFolder m_files;
  // Members are destroyed in reverse order, so these handles go before m_files removes the folder
  // with their input.
  std::vector<ChildProcess> m_xclips;
};

TEST_F(X11ClipboardTest, ServesItsCopyToOtherProgramsWhileIdle) {
  ClipboardOffer offer;
  offer.text = "Grüße, 世界";
  offer.html = "<p>Grüße, <b>世界</b></p>";
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));

  // The test thread does nothing for the clipboard while xclip asks, so the answers must come
  // without its help.
  auto targets = xclip_out("TARGETS");
  ASSERT_TRUE(targets) << targets.error().message;
  EXPECT_THAT(targets.value(), ::testing::HasSubstr("UTF8_STRING"));
  EXPECT_THAT(targets.value(), ::testing::HasSubstr("text/html"));
  EXPECT_THAT(targets.value(), ::testing::HasSubstr("TIMESTAMP"));
  EXPECT_THAT(targets.value(), ::testing::HasSubstr("MULTIPLE"));
  EXPECT_EQ(xclip_out("UTF8_STRING"), "Grüße, 世界");
  EXPECT_EQ(xclip_out("text/html"), "<p>Grüße, <b>世界</b></p>");
  // STRING is Latin-1: what it cannot hold becomes "?".
  EXPECT_EQ(xclip_out("STRING"),
            "Gr\xFC\xDF"
            "e, ??");
  // A format that was not in the offer is a failure, not an empty result.
  EXPECT_FALSE(xclip_out("image/png"));
  // Its own copy reads back without a round trip, STRING as UTF-8 too.
  EXPECT_EQ(m_clipboard->read_text(), "Grüße, 世界");
  // The loss is one "?" per character, not per byte: 世界 is six bytes in UTF-8 and gives two marks,
  // while ü and ß survive because Latin-1 has them.
  EXPECT_EQ(m_clipboard->read("STRING"), "Grüße, ??");
}

TEST_F(X11ClipboardTest, ReadsWhatOtherProgramsOffer) {
  xclip_in("<ul><li>one</li></ul>", "text/html");
  EXPECT_EQ(m_clipboard->read_html(), "<ul><li>one</li></ul>");
  auto targets = m_clipboard->targets();
  ASSERT_TRUE(targets) << targets.error().message;
  // xclip answers TARGETS itself beside the one format it was given; further names would not fail
  // the check.
  EXPECT_THAT(*targets, IsSupersetOf({"TARGETS", "text/html"}));

  // A program offering only Latin-1 STRING still gives UTF-8 text.
  xclip_in("caf\xE9", "STRING", "primary");
  // The two selections are independent: the first xclip still owns the clipboard with its HTML.
  // Here the single byte E9 has to become the two bytes C3 A9.
  EXPECT_EQ(m_clipboard->read_text(Selection::primary), "café");
}

TEST_F(X11ClipboardTest, LosesTheSelectionWhenAnotherProgramCopies) {
  ClipboardOffer offer;
  offer.text = "ours";
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  xclip_in("theirs", "UTF8_STRING");
  // A clipboard that kept answering from its own copy after losing the selection would give "ours"
  // here.
  EXPECT_EQ(m_clipboard->read_text(), "theirs");
}

TEST_F(X11ClipboardTest, ClearLeavesTheClipboardEmpty) {
  ClipboardOffer offer;
  offer.text = "gone soon";
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  ASSERT_TRUE(m_clipboard->clear());
  EXPECT_FALSE(xclip_out("UTF8_STRING"));
  auto text = m_clipboard->read_text();
  ASSERT_FALSE(text);
  // An empty clipboard reads as an error of its own kind, so callers can tell it from an empty
  // text.
  EXPECT_EQ(text.error().kind, ErrorKind::not_found);

  // Clearing also takes the selection from another program.
  xclip_in("theirs", "UTF8_STRING");
  // m_clipboard is not the owner now, so dropping its own copy would not be enough to pass.
  ASSERT_TRUE(m_clipboard->clear());
  EXPECT_FALSE(xclip_out("UTF8_STRING"));
}

TEST_F(X11ClipboardTest, CarriesTwentyMegabytesBothWays) {
  std::string big;
  big.resize(20'000'000, 'x');
  // Scatters letters so that lost or swapped pieces show: offset 0 gets "a", 4093 gets "l" (4093 %
  // 26 = 11), 8186 gets "w". The odd step keeps the marks from lining up with pieces whose size is
  // a power of two.
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);

  ClipboardOffer offer;
  // Copied, not moved, because big is compared with what xclip reads and then reused.
  offer.text = big;
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  auto copied = xclip_out("UTF8_STRING");
  ASSERT_TRUE(copied) << copied.error().message;
  // Compared inside EXPECT_TRUE so that a failure prints a length and not twenty megabytes of
  // text.
  EXPECT_TRUE(copied.value() == big) << "xclip read " << copied->size() << " bytes";

  // Makes the paste differ from the earlier copy, so a stale answer from our own data cannot pass.
  big[7] = '!';
  xclip_in(big, "UTF8_STRING");
  auto pasted = m_clipboard->read_text();
  ASSERT_TRUE(pasted) << pasted.error().message;
  EXPECT_TRUE(pasted.value() == big) << "read " << pasted->size() << " bytes";
}

TEST_F(X11ClipboardTest, MarksSensitiveCopiesForClipboardManagers) {
  ClipboardOffer offer;
  offer.text = "hunter2";
  offer.sensitive = true;
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  // The hint is one more target beside the text; the text itself stays readable as usual.
  EXPECT_EQ(xclip_out("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(xclip_out("UTF8_STRING"), "hunter2");
}

TEST_F(X11ClipboardTest, OffersFilesAsAUriList) {
  auto file = m_files.write("a b%#.txt", "x");
  ClipboardOffer offer;
  // The missing file is dropped from the list, while the file named twice stays in twice.
  offer.files = {file.string(), (m_files.path() / "missing").string(), file.string()};
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  // Space, "%" and "#" have to be escaped, or a reader would take the last two for an escape and a
  // fragment.
  std::string uri = "file://" + m_files.path().string() + "/a%20b%25%23.txt";
  EXPECT_EQ(xclip_out("text/uri-list"), uri + "\r\n" + uri);

  // The comment line and the https link are skipped, and the escapes are decoded back to the plain
  // path.
  xclip_in("# a comment\r\n" + uri + "\r\nhttps://example.org/x\r\n", "text/uri-list");
  auto files = m_clipboard->read_files();
  ASSERT_TRUE(files) << files.error().message;
  EXPECT_EQ(*files, std::vector<std::string>{file.string()});
}

TEST_F(X11ClipboardTest, OffersPngBytesUnchanged) {
  // Holds a zero byte in the middle and is no complete image, so the test fails if the data is cut
  // as a C string or decoded on the way.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 1, 2, 255};
  ClipboardOffer offer;
  offer.png = png;
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  EXPECT_EQ(xclip_out("image/png"), std::string(png.begin(), png.end()));
  EXPECT_FALSE(xclip_out("UTF8_STRING"));
}

TEST(X11ClipboardOpen, NamesTheDisplayItCannotReach) {
  // Needs no server of its own; the test relies on nothing listening at this display number.
  testkit::ScopedEnv display("DISPLAY", ":9876");
  auto clipboard = SystemClipboard::open();
  ASSERT_FALSE(clipboard);
  EXPECT_EQ(clipboard.error().message, "cannot connect to the X server \":9876\"");
}

}  // namespace
}  // namespace kiv::window
