// The clipboard service over a real X clipboard (Xvfb, with xclip as the
// other program), over stand-in handles for the failures, and over a
// private store.

#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>

#include "base/child_process.h"
#include "oskel-platform/clipboard_service.h"
#include "oskel-platform/clipboard_store.h"
#include "oskel/html_import.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

namespace testkit = kiv::testkit;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// An upper limit for every wait here. The waits end as soon as their condition holds, so a passing
// test does not spend it.
constexpr auto kPatience = 20s;

// A writer following its job: the ready flag and a count of wake-ups.
struct Follower {
  // Shared pointers, because the service's worker thread sets the outcome, the flag and the count
  // while the test reads them.
  std::shared_ptr<ClipboardWriteJob> job = std::make_shared<ClipboardWriteJob>();
  std::shared_ptr<std::atomic<bool>> ready = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);

  // Each write made here carries the same job and counters. The waker captures the counter itself
  // and not this, so a late wake-up does not depend on the Follower still existing.
  ClipboardWrite write(ClipboardContents contents) const {
    return ClipboardWrite{std::move(contents), job,
                          ClipboardWaker{ready, [wakes = wakes] { ++*wakes; }}};
  }
  // The job's outcome once it is `kind`, waiting for it.
  std::optional<WriteOutcome> wait_for(WriteOutcome::Kind kind) const {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      auto outcome = job->outcome();
      if (outcome && outcome->kind == kind) return outcome;
      std::this_thread::sleep_for(5ms);
    }
    // After the deadline the latest outcome is returned whatever its kind, so a comparison that
    // fails prints what really happened.
    return job->outcome();
  }
};

ClipboardContents text_contents(std::string text) {
  ClipboardContents contents;
  contents.text = kiv::SecretString(std::move(text));
  return contents;
}

// A 1×1 PNG that decodes.
std::vector<std::uint8_t> tiny_png() {
  return *encode_png(ClipboardPixels{1, 1, {10, 20, 30, 255}});
}

class ServiceOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
  }

  kiv::Result<std::string> xclip_out(const std::string& target) {
    // Asks as a separate process, so it sees what other programs would get. The tests expect a
    // failed result when nobody offers the target.
    return testkit::run_x11_tool(m_server->display(), "xclip",
                                 {"-o", "-selection", "clipboard", "-t", target});
  }
  // xclip holds `bytes` under `target` until the test ends; waits until it
  // owns the clipboard (its TARGETS lack our MULTIPLE).
  void xclip_in(const std::string& bytes, const std::string& target) {
    // The number of children started so far keeps the names apart: in0, then in1.
    auto file = m_files.write("in" + std::to_string(m_xclips.size()), bytes);
    ASSERT_EQ(std::filesystem::file_size(file), bytes.size()) << "the disk is full";
    kiv::SpawnOptions options;
    options.program = "xclip";
    // With -quiet xclip stays in the foreground instead of forking, so the spawned child is itself
    // the owner of the clipboard.
    options.arguments = {"-quiet", "-selection", "clipboard", "-t", target, "-i", file.string()};
    options.stdout_mode = kiv::StdioMode::null;
    options.stderr_mode = kiv::StdioMode::null;
    auto child = kiv::ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error().message;
    m_xclips.push_back(std::move(*child));
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      auto offered = xclip_out("TARGETS");
      // Seeing the target is not enough: our own earlier copy may offer it too, as with text/html
      // in the pill test. The missing MULTIPLE shows that the owner has changed.
      if (offered && offered->find(target) != std::string::npos &&
          offered->find("MULTIPLE") == std::string::npos)
        return;
    }
    FAIL() << "xclip did not take the clipboard";
  }

  // A read for `target`, and its reply: none when the barrier read that
  // follows it on the same channel (a callback read always answers) comes first.
  std::optional<ClipboardReply> read(ReadTarget target) {
    // The largest 64-bit value, which no test uses as an id of its own.
    constexpr std::uint64_t kBarrier = ~std::uint64_t{0};
    auto [sender, receiver] = kiv::make_channel<ClipboardReply>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Both reads answer on one channel and are handled in the order sent, so the first reply to
    // arrive tells whether the read under test was answered. This avoids waiting out a timeout to
    // prove silence.
    m_service.send(ClipboardRead{sender, std::move(target), [] {}, answered});
    m_service.send(ClipboardRead{sender, CallbackTarget{kBarrier}, [] {}});
    auto reply = receiver.recv_for(kPatience);
    if (!reply) return std::nullopt;
    auto* callback = std::get_if<CallbackTarget>(&reply->target);
    if (callback && callback->id == kBarrier) return std::nullopt;
    // The reader is told of every answer, also past the channel.
    EXPECT_TRUE(answered->load());
    (void)receiver.recv_for(kPatience);
    return std::move(*reply);
  }
  // Everything sent so far has been done (a callback read always answers).
  void settle() { ASSERT_TRUE(read(CallbackTarget{0})); }

  testkit::TempFolder m_files;
  std::optional<testkit::XvfbServer> m_server;
  std::vector<kiv::ChildProcess> m_xclips;
  // Declared last, so it is destroyed first, while the X server and the xclip children still
  // exist. It is built before SetUp starts the server, which is why it gets a function that opens
  // the clipboard and not an open one.
  ClipboardService m_service{open_system_clipboard};
};

TEST_F(ServiceOnX11, OffersExactlyOneFormPerWrite) {
  auto file = m_files.write("note.md", "x");
  struct Case {
    const char* what;
    ClipboardContents contents;
    std::vector<std::string> offered, absent;
  };
  ClipboardContents files_and_html = text_contents("t");
  files_and_html.files = {file.string()};
  files_and_html.html = "<b>t</b>";
  ClipboardContents image_and_html = text_contents("t");
  image_and_html.image = clipboard_image_from_png(tiny_png());
  image_and_html.html = "<b>t</b>";
  ClipboardContents broken_image_and_html = image_and_html;
  auto broken = tiny_png();
  // Thirty bytes keep the signature and the size fields of the header but cut off the image data.
  // The header check therefore accepts the picture, and the failure shows up only when it is
  // decoded; the write must then fall back to HTML.
  broken.resize(30);
  broken_image_and_html.image = clipboard_image_from_png(broken);
  ASSERT_TRUE(broken_image_and_html.image);
  ClipboardContents rtf_only = text_contents("plain");
  rtf_only.rtf = "{\\rtf1 x}";
  const Case cases[] = {
      {"files and HTML", files_and_html, {"text/uri-list"}, {"text/html", "UTF8_STRING"}},
      {"image and HTML", image_and_html, {"image/png"}, {"text/html", "UTF8_STRING"}},
      {"undecodable image and HTML",
       broken_image_and_html,
       {"text/html", "UTF8_STRING"},
       {"image/png"}},
      {"RTF only", rtf_only, {"UTF8_STRING"}, {"text/html", "text/rtf"}},
  };
  for (const Case& c : cases) {
    m_service.send(ClipboardWrite{c.contents, nullptr, std::nullopt});
    // The write has no job to follow, so settle is what makes sure it is done before xclip asks
    // for the targets.
    settle();
    auto targets = xclip_out("TARGETS");
    ASSERT_TRUE(targets) << c.what;
    for (const auto& target : c.offered) EXPECT_THAT(*targets, HasSubstr(target)) << c.what;
    for (const auto& target : c.absent) EXPECT_THAT(*targets, Not(HasSubstr(target))) << c.what;
  }
  // The last case is still on the clipboard: the RTF is not offered, but its plain text is.
  EXPECT_EQ(xclip_out("UTF8_STRING"), "plain");
}

TEST_F(ServiceOnX11, PastesCleanedHtmlAndNothingForAnEmptyClipboard) {
  // The two kinds of read differ on an empty clipboard: a focused field gets no reply, while a
  // callback gets one with empty text.
  EXPECT_FALSE(read(FocusedTarget{"field", ReadFlavour::Rich}));
  auto empty = read(CallbackTarget{7});
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<CallbackTarget>(empty->target).id, 7u);
  EXPECT_EQ(empty->contents.text.reveal(), "");

  // The handler and the script must go, together with the script's text. The 1,048,576 letters
  // after them make the transfer a long one.
  std::string html = "<p onclick=x>one<script>bad()</script></p>" + std::string(1 << 20, 'a');
  xclip_in(html, "text/html");
  auto pasted = read(FocusedTarget{"field", ReadFlavour::Rich});
  ASSERT_TRUE(pasted);
  EXPECT_EQ(std::get<FocusedTarget>(pasted->target).key, "field");
  ASSERT_TRUE(pasted->contents.html);
  EXPECT_TRUE(pasted->contents.html->starts_with("<p>one</p>aaa"));
  EXPECT_FALSE(pasted->contents.own_copy);
}

// What a middle-button paste reads: the PRIMARY selection as plain text,
// whoever selected it last, short or long; nothing selected reads as empty.
TEST_F(ServiceOnX11, PrimarySelectionIsWrittenAndReadAsPlainText) {
  // Needs no barrier, since a callback read is answered even when nothing is selected. Each call
  // has its own channel, so a late reply cannot be taken for the next one.
  auto read_primary = [&](std::uint64_t id) -> std::optional<ClipboardReply> {
    auto [sender, receiver] = kiv::make_channel<ClipboardReply>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    m_service.send(PrimaryRead{sender, CallbackTarget{id}, [] {}, answered});
    auto reply = receiver.recv_for(kPatience);
    if (!reply) return std::nullopt;
    EXPECT_TRUE(answered->load());
    return std::move(*reply);
  };
  auto nothing = read_primary(1);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->contents.text.reveal(), "");

  m_service.send(PrimaryWrite{"selected words"});
  settle();
  EXPECT_EQ(testkit::run_x11_tool(m_server->display(), "xclip", {"-o", "-selection", "primary"}),
            "selected words");

  // Lengths of 5 and 100,001 bytes; the final ! makes a cut-off end show up in the comparison.
  for (const std::string& text : {std::string("short"), std::string(100'000, 'p') + "!"}) {
    auto file = m_files.write("primary" + std::to_string(text.size()), text);
    kiv::SpawnOptions options;
    options.program = "xclip";
    options.arguments = {"-quiet", "-selection", "primary", "-i", file.string()};
    options.stdout_mode = kiv::StdioMode::null;
    options.stderr_mode = kiv::StdioMode::null;
    auto child = kiv::ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error().message;
    m_xclips.push_back(std::move(*child));
    // xclip takes the selection a moment after it starts.
    std::optional<ClipboardReply> reply;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      reply = read_primary(2);
      // Until xclip has taken over, the previous owner still answers, in the first round with our
      // own "selected words". So the read is repeated until the text matches.
      if (reply && reply->contents.text.reveal() == text) break;
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::get<CallbackTarget>(reply->target).id, 2u);
    // Compared inside EXPECT_TRUE so that a failure prints the length and not 100,000 letters.
    EXPECT_TRUE(reply->contents.text.reveal() == text) << reply->contents.text.size();
  }
}

TEST_F(ServiceOnX11, KnowsItsOwnCopyByItsPills) {
  ClipboardContents copy = text_contents("hi Anna");
  copy.html = "<p>hi <span data-pill=\"user:7\">Anna</span></p>";
  m_service.send(ClipboardWrite{copy, nullptr, std::nullopt});
  auto ours = read(FocusedTarget{"field", ReadFlavour::Rich});
  ASSERT_TRUE(ours && ours->contents.html);
  EXPECT_TRUE(ours->contents.own_copy);
  // The pill must survive the trip through the clipboard as a mark that carries its id, not just
  // as the visible name.
  EditModel pasted = import_html(*ours->contents.html);
  ASSERT_EQ(pasted.marks.size(), 1u);
  EXPECT_EQ(pasted.marks[0].text, "user:7");

  // The same HTML from another program is not ours.
  xclip_in(*copy.html, "text/html");
  auto theirs = read(FocusedTarget{"field", ReadFlavour::Rich});
  ASSERT_TRUE(theirs && theirs->contents.html);
  // The markup arrives unchanged and still does not count as ours, so own_copy cannot rest on the
  // HTML alone.
  EXPECT_EQ(*theirs->contents.html, *copy.html);
  EXPECT_FALSE(theirs->contents.own_copy);
}

TEST_F(ServiceOnX11, ClearsASensitiveCopyWhenItsTimeIsUp) {
  Follower follower;
  ClipboardContents secret = text_contents("hunter2");
  // Long compared with the 5 ms polling of wait_for, so the Copied state can be seen before
  // Cleared takes its place.
  secret.clear_after = 300ms;
  m_service.send(follower.write(secret));
  ASSERT_TRUE(follower.wait_for(WriteOutcome::Kind::Copied));
  EXPECT_TRUE(follower.ready->load());
  // The KDE convention by which a password asks clipboard managers not to keep it in their
  // history.
  EXPECT_EQ(xclip_out("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(follower.wait_for(WriteOutcome::Kind::Cleared),
            (WriteOutcome{WriteOutcome::Kind::Cleared, {}}));
  // One wake-up for Copied and one for Cleared.
  EXPECT_EQ(*follower.wakes, 2);
  EXPECT_FALSE(xclip_out("UTF8_STRING"));
}

TEST_F(ServiceOnX11, LeavesAnotherProgramsCopyAlone) {
  Follower follower;
  ClipboardContents secret = text_contents("hunter2");
  // Longer than kPatience, so the timer cannot end this copy while the test waits; the outcome has
  // to come from the other program taking over.
  secret.clear_after = 60s;
  m_service.send(follower.write(secret));
  ASSERT_TRUE(follower.wait_for(WriteOutcome::Kind::Copied));
  xclip_in("theirs", "UTF8_STRING");
  EXPECT_EQ(follower.wait_for(WriteOutcome::Kind::Replaced),
            (WriteOutcome{WriteOutcome::Kind::Replaced, {}}));
  // A forget request now finds nothing pending.
  m_service.send(ClipboardClear{});
  // A clear request sends no reply, so the test waits for a later read before checking that the
  // other program's text is still there.
  settle();
  EXPECT_EQ(xclip_out("UTF8_STRING"), "theirs");
}

TEST_F(ServiceOnX11, ASecondSensitiveCopyReplacesTheFirst) {
  Follower first, second;
  ClipboardContents secret = text_contents("one");
  secret.clear_after = 60s;
  m_service.send(first.write(secret));
  // The contents keep their 60 s limit, so the second write is sensitive as well and takes over
  // from the first job.
  secret.text.assign("two");
  m_service.send(second.write(secret));
  EXPECT_TRUE(first.wait_for(WriteOutcome::Kind::Replaced));
  EXPECT_TRUE(second.wait_for(WriteOutcome::Kind::Copied));
  // A cancelled job is cleared by the next Clear naming it.
  second.job->cancel();
  m_service.send(ClipboardClear{second.job});
  EXPECT_TRUE(second.wait_for(WriteOutcome::Kind::Cleared));
  EXPECT_FALSE(xclip_out("UTF8_STRING"));
}

// Stand-in handles: one that counts opens and fails them, one whose writes
// block until released.
struct Gate {
  // Guards both open and opens, which are used by the service and by the test.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int opens = 0;
  // The flag stays set, so a write that starts after the release passes straight through.
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

struct BlockingHandle final : ClipboardHandle {
  explicit BlockingHandle(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
  std::optional<std::string> read_text() override { return std::nullopt; }
  std::optional<std::string> read_html() override { return std::nullopt; }
  std::optional<ClipboardPixels> read_image() override { return std::nullopt; }
  std::optional<std::vector<std::string>> read_files() override { return std::nullopt; }
  kiv::Result<void> write(kiv::window::ClipboardOffer) override {
    std::unique_lock lock(m_gate->mutex);
    // The condition is checked before sleeping and after every wake-up, so neither an early
    // release nor a spurious wake-up goes wrong.
    m_gate->changed.wait(lock, [&] { return m_gate->open; });
    return {};
  }
  kiv::Result<void> clear() override { return {}; }
  std::shared_ptr<Gate> m_gate;
};

TEST(ClipboardServiceWithoutClipboard, FailsWritesAndKeepsTrying) {
  auto gate = std::make_shared<Gate>();
  ClipboardService service([gate]() -> kiv::Result<std::unique_ptr<ClipboardHandle>> {
    std::lock_guard lock(gate->mutex);
    ++gate->opens;
    return kiv::fail(kiv::ErrorKind::unsupported, "no display");
  });
  // Forgetting a sensitive copy that is not there does not even try.
  service.send(ClipboardClear{});
  // A copy nobody follows fails without a word.
  ::testing::internal::CaptureStderr();
  service.send(ClipboardWrite{text_contents("lost"), nullptr, std::nullopt});
  Follower first, second;
  service.send(first.write(text_contents("a")));
  // The job carries the service's own wording and not the opener's "no display".
  EXPECT_EQ(first.wait_for(WriteOutcome::Kind::Failed),
            (WriteOutcome{WriteOutcome::Kind::Failed, "no clipboard"}));
  EXPECT_EQ(*first.wakes, 1);
  service.send(second.write(text_contents("b")));
  EXPECT_TRUE(second.wait_for(WriteOutcome::Kind::Failed));
  service.shutdown();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // One open for each of the three writes, so a failure is not remembered, and none for the clear
  // request.
  EXPECT_EQ(gate->opens, 3);
}

TEST(ClipboardServiceShutdown, DoesNotWaitForAStuckWorker) {
  auto gate = std::make_shared<Gate>();
  auto service =
      std::make_unique<ClipboardService>([gate]() -> kiv::Result<std::unique_ptr<ClipboardHandle>> {
        return std::make_unique<BlockingHandle>(gate);
      });
  service->send(ClipboardWrite{text_contents("stuck"), nullptr, std::nullopt});
  service->shutdown();  // returns although the worker is still inside the write
  // A second shutdown, and the destructor after it, must be harmless too.
  service->shutdown();
  service.reset();
  // Lets the blocked write return. The handle shares ownership of the gate, so the gate stays
  // valid for a worker that outlives the service.
  gate->release();
}

TEST(ClipboardStoreRules, ServesAWindowWithoutTheSystemClipboard) {
  ClipboardStore store;
  ClipboardContents copy = text_contents("hi Anna");
  copy.html = "<p>hi <span data-pill=\"user:7\">Anna</span></p>";
  copy.rtf = "{\\rtf1 hi}";
  // The request is applied directly in this thread, so outcomes can be checked at once without
  // wait_for.
  clipboard_apply_request(store, ClipboardWrite{copy, nullptr, std::nullopt});
  EXPECT_EQ(store.generation(), 1u);
  auto rich = clipboard_store_locked(store, FocusedTarget{"f", ReadFlavour::Rich});
  ASSERT_TRUE(rich);
  EXPECT_TRUE(rich->contents.own_copy);
  // The store hands back the RTF, although the system clipboard test above shows that it is not
  // offered to other programs.
  EXPECT_EQ(rich->contents.rtf, copy.rtf);

  // A failing store changes nothing, and a write without a job fails silently.
  store.set_write_error("disk on fire");
  ::testing::internal::CaptureStderr();
  clipboard_apply_request(store, ClipboardWrite{text_contents("lost"), nullptr, std::nullopt});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  Follower failing;
  clipboard_apply_request(store, failing.write(text_contents("new")));
  EXPECT_EQ(failing.job->outcome(), (WriteOutcome{WriteOutcome::Kind::Failed, "disk on fire"}));
  // The failed writes neither raise the generation nor touch the contents. The error stays set
  // until it is reset, so it covers both writes.
  EXPECT_EQ(store.generation(), 1u);
  EXPECT_EQ(store.contents()->text.reveal(), "hi Anna");
  store.set_write_error(std::nullopt);

  // Only an image: a rich paste finds nothing, a callback read finds it.
  ClipboardContents picture;
  picture.image = clipboard_image_from_png(tiny_png());
  clipboard_apply_request(store, ClipboardWrite{picture, nullptr, std::nullopt});
  EXPECT_FALSE(clipboard_store_locked(store, FocusedTarget{"f", ReadFlavour::Rich}));
  auto everything = clipboard_store_locked(store, CallbackTarget{1});
  ASSERT_TRUE(everything && everything->contents.image);
  EXPECT_FALSE(everything->contents.own_copy);

  // A sensitive copy is cleared at its deadline, seen by the next request.
  Follower secret;
  ClipboardContents password = text_contents("hunter2");
  // A limit of zero is already over when the next request comes, but the write itself still
  // reports Copied. The read that follows clears the text first and so finds nothing.
  password.clear_after = 0ns;
  clipboard_apply_request(store, secret.write(password));
  EXPECT_EQ(secret.job->outcome(), (WriteOutcome{WriteOutcome::Kind::Copied, {}}));
  EXPECT_FALSE(clipboard_store_locked(store, FocusedTarget{"f", ReadFlavour::TextOnly}));
  EXPECT_EQ(secret.job->outcome(), (WriteOutcome{WriteOutcome::Kind::Cleared, {}}));
  EXPECT_EQ(*secret.wakes, 2);
}

// Only a kept copy with pills is recorded: one that is cleared after a
// while, or one without pills, is never trusted.
TEST(ClipboardStoreRules, TrustsOnlyAKeptCopyWithPills) {
  struct Case {
    const char* html;
    std::optional<std::chrono::nanoseconds> clear_after;
    bool own_copy;
  };
  // The second and third cases each change one thing from the first, the time limit or the pill,
  // so each condition is tested by itself.
  const Case cases[] = {
      {"<p>a <span data-pill=\"u:1\">Bo</span></p>", std::nullopt, true},
      {"<p>a <span data-pill=\"u:1\">Bo</span></p>", 1h, false},
      {"<p>a <b>Bo</b></p>", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    // A new store for each case, so a copy recorded by an earlier one cannot affect the result.
    ClipboardStore store;
    ClipboardContents copy = text_contents("a Bo");
    copy.html = c.html;
    copy.clear_after = c.clear_after;
    clipboard_apply_request(store, ClipboardWrite{copy, nullptr, std::nullopt});
    auto read = clipboard_store_locked(store, FocusedTarget{"f", ReadFlavour::Rich});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->contents.own_copy, c.own_copy);
  }
}

TEST(ClipboardImageFromPng, ChecksTheHeader) {
  EXPECT_TRUE(clipboard_image_from_png(tiny_png()));
  auto png = tiny_png();
  EXPECT_EQ(clipboard_image_from_png(png)->width, 1u);
  // Bytes 16 to 19 of a PNG hold the width, highest byte first. They are 0, 0, 0, 1 here, so
  // clearing the last one gives 0, and 0x20 in the first gives 0x20000001.
  png[19] = 0;  // width 0
  EXPECT_FALSE(clipboard_image_from_png(png));
  png = tiny_png();
  png[16] = 0x20;  // 536,870,913 pixels wide
  EXPECT_FALSE(clipboard_image_from_png(png));
  // Cut off inside the eight-byte signature, so there is no header to read at all.
  EXPECT_FALSE(clipboard_image_from_png({0x89, 'P', 'N', 'G'}));
  std::vector<std::uint8_t> huge = tiny_png();
  // One byte over the limit with the header still valid, so it is the size that gets it refused.
  huge.resize(MAX_IMAGE_BYTES + 1);
  EXPECT_FALSE(clipboard_image_from_png(huge));
}

}  // namespace
}  // namespace oskel
