// The Wayland clipboard against a private headless sway (wlr data-control),
// with wl-copy and wl-paste as the other program; and the fall-back to X11
// under a compositor without data-control.

#include <gmock/gmock.h>

#include <chrono>

#include "base/child_process.h"
#include "base/pipe_write.h"
#include "base/run_child_process.h"
#include "clipboard_fixture.h"
#include "testkit_scoped_env/scoped_env.h"
#include "wayland_testkit/sway.h"
#include "wayland_testkit/weston.h"
#include "window/clipboard.h"
#include "x11_testkit/xvfb.h"

namespace kiv::window {
namespace {

using ::testing::HasSubstr;

// Runs both directions against real programs: wl_paste reads what the clipboard under test wrote,
// and wl_copy leaves a foreign owner for it to read from.
class WaylandClipboardTest : public ClipboardOnServerTest<testkit::SwayServer> {
 protected:
  // What wl-paste gets (a failure when nothing of that type is copied).
  Result<std::string> wl_paste(std::vector<std::string> arguments) {
    ChildCommand command;
    command.program = "wl-paste";
    // By default wl-paste may add a newline to text, which would break the exact comparisons.
    command.arguments = {"--no-newline"};
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    command.time_limit = std::chrono::seconds(20);
    ChildRun run = run_child_process(command);
    if (run.outcome != ChildOutcome::finished || !run.status.success())
      return fail(ErrorKind::io, "wl-paste failed: " + run.stderr_bytes);
    return run.stdout_bytes;
  }

  // wl-copy holds `bytes` until the test ends; waits until wl-paste gets them.
  void wl_copy(const std::string& bytes, std::vector<std::string> arguments) {
    SpawnOptions options;
    options.program = "wl-copy";
    // Without this wl-copy forks into the background, and the ChildProcess held here would not be
    // the one serving the data.
    options.arguments = {"--foreground"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.stdin_mode = StdioMode::pipe;
    options.stdout_mode = StdioMode::null;
    options.stderr_mode = StdioMode::null;
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error().message;
    ASSERT_TRUE(write_all(child->stdin_pipe().get(), bytes));
    // wl-copy reads its input to the end before it offers anything, so the pipe has to be closed.
    child->stdin_pipe().reset();
    // Stored before the wait, so TearDown also deals with a copy that never took the selection.
    m_copies.push_back(std::move(*child));
    // wl-copy's arguments name the type and selection wl-paste asks for.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The owner changes some time after the spawn, so a failed or outdated paste is simply tried
    // again. The deadline is checked between runs, and a paste has its own 20 s limit, so the wait
    // can last nearly 40 s.
    while (std::chrono::steady_clock::now() < deadline) {
      if (wl_paste(arguments) == bytes) return;
    }
    FAIL() << "wl-copy did not take the clipboard";
  }

  // A killed wl-copy leaves its buffer file in /tmp; clearing both selections
  // lets every copy still serving end by itself and remove it.
  void TearDown() override {
    // The clearing below needs the compositor, which the base fixture still holds at this point.
    if (m_copies.empty()) return;
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"--clear"}, std::vector<std::string>{"--clear", "--primary"}}) {
      ChildCommand command;
      command.program = "wl-copy";
      command.arguments = std::move(arguments);
      command.time_limit = std::chrono::seconds(20);
      (void)run_child_process(command);
    }
    for (ChildProcess& copy : m_copies) {
      // Killing is the last resort, for a copy that has not ended 10 s after losing its selection.
      if (!copy.wait_for(std::chrono::seconds(10))) copy.kill_and_wait();
    }
  }

  // Built with the fixture, before SetUp opens the clipboard, so no X11 display can stand in for
  // Wayland there.
  testkit::ScopedEnv m_no_x11{"DISPLAY", nullptr};
  std::vector<ChildProcess> m_copies;
};

TEST_F(WaylandClipboardTest, ServesItsCopyToOtherPrograms) {
  ClipboardOffer offer;
  // Five characters but seven bytes in UTF-8, so a wrong length or charset shows up in the
  // comparisons.
  offer.text = "Grüße";
  offer.html = "<b>Grüße</b>";
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  auto types = wl_paste({"--list-types"});
  ASSERT_TRUE(types) << types.error().message;
  EXPECT_THAT(*types, HasSubstr("text/html"));
  EXPECT_THAT(*types, HasSubstr("text/plain;charset=utf-8"));
  EXPECT_EQ(wl_paste({"--type", "text/html"}), "<b>Grüße</b>");
  EXPECT_EQ(wl_paste({"--type", "text/plain;charset=utf-8"}), "Grüße");
  EXPECT_EQ(m_clipboard->read_text(), "Grüße");

  // A sensitive offer carries an additional hint type, by which clipboard managers that honour it
  // can leave the text out of their history.
  ClipboardOffer secret;
  secret.text = "hunter2";
  secret.sensitive = true;
  ASSERT_TRUE(m_clipboard->write(std::move(secret)));
  EXPECT_EQ(wl_paste({"--type", "x-kde-passwordManagerHint"}), "secret");

  ASSERT_TRUE(m_clipboard->clear());
  // With nothing copied wl-paste exits with an error, which the helper turns into a failed result.
  EXPECT_FALSE(wl_paste({}));
}

TEST_F(WaylandClipboardTest, ReadsWhatOtherProgramsOffer) {
  wl_copy("<i>theirs</i>", {"--type", "text/html"});
  EXPECT_EQ(m_clipboard->read_html(), "<i>theirs</i>");
  auto targets = m_clipboard->targets();
  ASSERT_TRUE(targets) << targets.error().message;
  EXPECT_THAT(*targets, ::testing::Contains("text/html"));

  // The primary selection is separate from the clipboard, where the first wl-copy may still be
  // serving its HTML. The write below then takes primary over from the second one.
  wl_copy("chosen", {"--primary"});
  EXPECT_EQ(m_clipboard->read_text(Selection::primary), "chosen");
  ClipboardOffer offer;
  offer.text = "ours";
  ASSERT_TRUE(m_clipboard->write(std::move(offer), Selection::primary));
  EXPECT_EQ(wl_paste({"--primary"}), "ours");
}

TEST_F(WaylandClipboardTest, CarriesTwentyMegabytesBothWays) {
  std::string big;
  // Far more than a pipe holds at once, so both sides have to cope with many partial reads and
  // writes.
  big.resize(20'000'000, 'x');
  // Puts a letter at every 4093rd byte: 'a' at 0, 'l' at 4093, 'w' at 8186. The stride does not
  // line up with 4096-byte blocks, so lost or swapped blocks change the content.
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
  ClipboardOffer offer;
  offer.text = big;
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));
  auto copied = wl_paste({"--type", "text/plain;charset=utf-8"});
  ASSERT_TRUE(copied) << copied.error().message;
  // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 20 MB of text.
  EXPECT_TRUE(*copied == big) << copied->size();

  // Makes the second payload differ from the first, so reading back the clipboard's own earlier
  // copy cannot pass.
  big[7] = '!';
  wl_copy(big, {"--type", "text/plain;charset=utf-8"});
  auto pasted = m_clipboard->read_text();
  ASSERT_TRUE(pasted) << pasted.error().message;
  EXPECT_TRUE(*pasted == big) << pasted->size();
}

TEST(WaylandClipboardFallback, UsesX11WhenTheCompositorHasNoDataControl) {
  auto weston = testkit::WestonServer::start();
  ASSERT_TRUE(weston) << weston.error().message;
  {
    // Shows first that Wayland alone is refused here, so the later success must come from X11. The
    // scope ends before Xvfb starts, so restoring DISPLAY cannot undo a value set for that server.
    testkit::ScopedEnv no_x11("DISPLAY", nullptr);
    auto refused = SystemClipboard::open();
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr("no clipboard protocol"));
  }
  auto xvfb = testkit::XvfbServer::start();
  ASSERT_TRUE(xvfb) << xvfb.error().message;
  auto clipboard = SystemClipboard::open();
  ASSERT_TRUE(clipboard) << clipboard.error().message;
  ClipboardOffer offer;
  offer.text = "through X";
  ASSERT_TRUE((*clipboard)->write(std::move(offer)));
  // xclip reads from the Xvfb display itself, which proves that the write went to X11.
  EXPECT_EQ(testkit::run_x11_tool(xvfb->display(), "xclip", {"-o", "-selection", "clipboard"}),
            "through X");
}

}  // namespace
}  // namespace kiv::window
