/*
 * Checks how the requests gathered in a WindowRequests batch reach a window's state: dismissal,
 * file dialogs, clipboard, title, size, links, fonts and glyph mode. The usual path is that
 * window_requests_new makes a batch, the test fills it, apply_handler_requests spends it, and the
 * outcome is read from the window core. File dialog answers need one step more: a callback hears
 * its answer when apply_pending runs, or during drain_file_dialog_requests when the window goes
 * away. Font settings are kept per thread, so the tests that change them run on threads of their
 * own.
 */
#include "oskel-runtime/apply_requests.h"

#include <gtest/gtest.h>

#include <thread>

#include "hub_fixture.h"
#include "oskel-runtime/file_dialogs.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-text/text_system.h"
#include "oskel/memo.h"

namespace oskel {
namespace {

// Builds a request cell whose callback writes what it hears into answers as one string: the error
// text itself on failure, "cancel", or "chose" followed by each path. The callback holds answers
// by reference, so the vector has to outlive the window's use of the cell.
RequestCell<FileDialogCall> dialog(std::vector<std::string>& answers, FileDialogKind kind) {
  FileDialogRequest request;
  request.kind = kind;
  request.title = "Pick";
  return std::make_shared<std::optional<FileDialogCall>>(FileDialogCall{
      request, [&answers](const StateAccess&, const FileDialogResult& r, WindowRequests&) {
        std::string heard = r.outcome == FileDialogOutcome::failed      ? r.error
                            : r.outcome == FileDialogOutcome::cancelled ? "cancel"
                                                                        : "chose";
        for (const std::string& path : r.paths) heard += " " + path;
        answers.push_back(heard);
      }});
}

// A clear_after value is what marks the copy as sensitive to the forgetting tests below; nullopt
// makes it a plain write.
ClipboardContent content(std::string_view text, std::optional<double> clear_after) {
  ClipboardContent c;
  c.text.assign(text);
  c.clear_after = clear_after;
  return c;
}

// The two batches arrive in the order close, hide, and close has to survive: a later hide must not
// weaken a close already asked for. Both dialogs come in one batch, so the second finds the first
// already pending.
TEST(ApplyRequests, HideThenCloseClosesAndOnlyTheFirstDialogOpens) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.hub.trace.trace_on = true;
  std::vector<std::string> answers;
  WindowRequests first = window_requests_new(w);
  first.dismissal = WindowDismissal::close;
  first.file_dialogs.push_back(dialog(answers, FileDialogKind::save));
  first.file_dialogs.push_back(dialog(answers, FileDialogKind::open));
  apply_handler_requests(w, first);
  WindowRequests second = window_requests_new(w);
  second.dismissal = WindowDismissal::hide;
  apply_handler_requests(w, second);
  EXPECT_EQ(w.hub.dismissal, WindowDismissal::close);

  ASSERT_TRUE(w.hub.pending_dialog);
  EXPECT_EQ(w.hub.pending_dialog->id, 1u);
  // The refused dialog still takes an id, 2, and registers its callback, because the refusal is
  // delivered the same way as a real answer.
  ASSERT_EQ(w.hub.dialog_callbacks.size(), 2u);
  EXPECT_EQ(w.hub.dialog_callbacks[1].first, 2u);
  EXPECT_EQ(w.hub.trace.trace_log,
            (std::vector<std::string>{"file-dialog:open:save", "file-dialog:busy"}));
  // The refusal reaches the second callback through the next frame.
  f.apply_pending();
  // Just the refused callback has been heard; the first dialog is still open and owes its answer.
  EXPECT_EQ(answers, (std::vector<std::string>{"a file dialog is already open"}));
  EXPECT_TRUE(w.hub.pending_dialog);
}

TEST(FileDialogs, AnswersReachTheCallbackThroughTheNextFrame) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.hub.trace.trace_on = true;
  // The return value is the reason an answer was not taken, so nullopt further down means success.
  EXPECT_EQ(answer_file_dialog(w, std::vector<std::string>{"/tmp/a"}), "no file dialog is open");
  std::vector<std::string> answers;
  WindowRequests r = window_requests_new(w);
  r.file_dialogs.push_back(dialog(answers, FileDialogKind::open));
  apply_handler_requests(w, r);
  // The tooling answers with every path the user would have picked.
  EXPECT_EQ(answer_file_dialog(w, std::vector<std::string>{"/tmp/a", "/tmp/b"}), std::nullopt);
  // Answering frees the dialog slot at once, while the callback stays silent until apply_pending.
  EXPECT_FALSE(w.hub.pending_dialog);
  EXPECT_TRUE(answers.empty());
  f.apply_pending();
  EXPECT_EQ(answers, (std::vector<std::string>{"chose /tmp/a /tmp/b"}));

  // A hidden window fails its dialog once; closing cancels a pending one.
  WindowRequests again = window_requests_new(w);
  again.file_dialogs.push_back(dialog(answers, FileDialogKind::save));
  apply_handler_requests(w, again);
  // The first call uses up the pending dialog, so the second has nothing left to fail; a repeated
  // failure would show as an extra entry in answers.
  fail_hidden_file_dialog(w);
  fail_hidden_file_dialog(w);
  f.apply_pending();
  WindowRequests last = window_requests_new(w);
  last.file_dialogs.push_back(dialog(answers, FileDialogKind::folder));
  apply_handler_requests(w, last);
  // No apply_pending follows: draining both cancels the dialog and runs its callback before it
  // returns, as there may be no next frame for a closing window.
  drain_file_dialog_requests(w);
  EXPECT_EQ(answers, (std::vector<std::string>{"chose /tmp/a /tmp/b",
                                               "cannot open a file dialog while the window is "
                                               "hidden",
                                               "cancel"}));
  EXPECT_EQ(w.hub.trace.trace_log.back(), "file-dialog:answer:cancel");
}

// A callback that asks for a new dialog every time it hears its answer: a
// closing window gives up after 64 passes, says so, and keeps only the
// records that are no dialog answers.
TEST(FileDialogs, AClosingWindowStopsCallbacksThatKeepAskingForDialogs) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  int calls = 0;
  auto again = std::make_shared<
      std::function<void(const StateAccess&, const FileDialogResult&, WindowRequests&)>>();
  *again = [&calls, self = std::weak_ptr(again)](const StateAccess&, const FileDialogResult&,
                                                 WindowRequests& r) {
    ++calls;
    r.file_dialogs.push_back(
        std::make_shared<std::optional<FileDialogCall>>(FileDialogCall{{}, *self.lock()}));
  };
  WindowRequests first = window_requests_new(w);
  first.file_dialogs.push_back(
      std::make_shared<std::optional<FileDialogCall>>(FileDialogCall{{}, *again}));
  apply_handler_requests(w, first);
  // An unrelated record, queued before the drain, to show that giving up discards dialog answers
  // and nothing else.
  push_input_record(w.pending_input, input::FocusKey{"kept"});
  testing::internal::CaptureStderr();
  drain_file_dialog_requests(w);
  const std::string said = testing::internal::GetCapturedStderr();
  // Every pass answers one dialog and the callback asks for one more, so after 64 calls exactly
  // one request is left over, which is the "dropping 1" in the message.
  EXPECT_EQ(calls, 64);
  EXPECT_EQ(said,
            "oskel: file dialog callbacks kept asking for dialogs while their window went away; "
            "dropping 1\n");
  EXPECT_FALSE(w.hub.pending_dialog);
  EXPECT_TRUE(w.hub.dialog_callbacks.empty());
  ASSERT_EQ(w.pending_input.size(), 1u);
  EXPECT_EQ(w.pending_input[0].kind(), InputKind::focus_key);
}

// An overlay's dialog never becomes pending, yet its callback is not left waiting: the refusal
// arrives as a failed result in the next frame.
TEST(ApplyRequests, OverlaysCannotOpenFileDialogs) {
  HubFixture f;
  f.core().hub.overlay = true;
  std::vector<std::string> answers;
  WindowRequests r = window_requests_new(f.core());
  r.file_dialogs.push_back(dialog(answers, FileDialogKind::folder));
  apply_handler_requests(f.core(), r);
  EXPECT_FALSE(f.core().hub.pending_dialog);
  f.apply_pending();
  EXPECT_EQ(answers, (std::vector<std::string>{"overlays cannot open file dialogs"}));
}

// One batch both forgets and writes. The forgetting has to be applied first: as the first case of
// the loop below shows, forgetting takes back a waiting write that has a clear_after, so the other
// order would lose the new "secret".
TEST(ApplyRequests, ForgettingASensitiveCopyClearsBeforeTheNewWrite) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  WindowRequests r = window_requests_new(w);
  r.clipboard_write = content("secret", 30.0);
  r.forget_sensitive_copy = true;
  apply_handler_requests(w, r);
  EXPECT_TRUE(w.hub.clear_requested);
  ASSERT_TRUE(w.hub.pending_write);
  EXPECT_EQ(w.hub.pending_write->text.reveal(), "secret");

  // Forgetting it in a later batch of the frame takes the sensitive copy
  // back before it leaves; a plain write waiting stays, and the clear still
  // goes.
  const struct {
    std::optional<double> clear_after;
    bool write_stays;
  } waiting[] = {{30.0, false}, {std::nullopt, true}};
  for (const auto& c : waiting) {
    // Reset in each round, so that the check below proves this batch asked for the clear and not
    // an earlier one.
    w.hub.clear_requested = false;
    w.hub.pending_write = content("waiting", c.clear_after);
    WindowRequests forget = window_requests_new(w);
    forget.forget_sensitive_copy = true;
    apply_handler_requests(w, forget);
    EXPECT_TRUE(w.hub.clear_requested);
    EXPECT_EQ(w.hub.pending_write.has_value(), c.write_stays);
  }
}

TEST(ApplyRequests, PasteAndReadsFollowTheWriteWithRisingIds) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.focus.focused_path = "field";
  WindowRequests r = window_requests_new(w);
  r.paste = true;
  for (int i = 0; i < 3; ++i) {
    r.clipboard_reads.push_back(
        std::make_shared<
            std::optional<std::function<void(const ClipboardContent&, WindowRequests&)>>>(
            [](const ClipboardContent&, WindowRequests&) {}));
  }
  // This empties the optional inside the shared cell; the pointer in the list stays. The emptied
  // cell is skipped without using up an id, so three cells give the reads 1 and 2 and not 1 and 3.
  r.clipboard_reads[1]->reset();  // withdrawn by its requester
  apply_handler_requests(w, r);
  ASSERT_TRUE(w.hub.pending_paste);
  // The paste is bound to the path that had the focus when the batch was applied.
  EXPECT_EQ(*w.hub.pending_paste, "field");
  EXPECT_EQ(w.hub.queued_reads, (std::vector<uint64_t>{1, 2}));
}

TEST(ApplyRequests, TitleAndSizeChangeOnlyWhatDiffers) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.window.window_title = "Notes";
  WindowRequests same = window_requests_new(w);
  same.title = "Notes";
  same.size = WindowSizeRequest{SizeRequestKind::size, 400, 300, std::nullopt, true, false};
  apply_handler_requests(w, same);
  // The requested title equals the current one, so the window is not told to change it.
  EXPECT_FALSE(w.window.window_title_changed);
  ASSERT_TRUE(w.hub.size && w.hub.size->animation);
  EXPECT_EQ(*w.hub.size->animation, (SpringRequest{0.3f, 0.0f}));

  // Messages in the same batch do not hold back the title or the size. This size replaces the
  // waiting one, and the spring that came with the first request is gone.
  WindowRequests with_messages = window_requests_new(w);
  with_messages.title = "Other";
  with_messages.messages.push_back("desktop");
  with_messages.size = WindowSizeRequest{SizeRequestKind::size, 500, 300, std::nullopt, true, true};
  apply_handler_requests(w, with_messages);
  EXPECT_TRUE(w.window.window_title_changed);
  EXPECT_FALSE(w.hub.size->animation);
  EXPECT_EQ(w.hub.size->width, 500);

  // A flags-only request must not touch the waiting size: the 1 it carries as width is ignored and
  // 500 stays.
  WindowRequests flags_only = window_requests_new(w);
  flags_only.size =
      WindowSizeRequest{SizeRequestKind::flags_only, 1, 1, std::nullopt, false, false};
  apply_handler_requests(w, flags_only);
  EXPECT_EQ(w.hub.size->width, 500);
  EXPECT_TRUE(w.hub.size->keep);
}

// Without an opener the links are only noted in opened_urls, in the order asked for. Once an
// opener is set it is called for each link, and a text it returns is reported on stderr as the
// reason the link did not open.
TEST(ApplyRequests, LinksAreRecordedHeadlessAndOpenedLive) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  WindowRequests r = window_requests_new(w);
  r.links = {{"https://a.example", 0}, {"/tmp/b", 0}};
  apply_handler_requests(w, r);
  EXPECT_EQ(w.hub.opened_urls, (std::vector<std::string>{"https://a.example", "/tmp/b"}));

  set_url_opener(w, [](std::string_view) { return std::optional<std::string>("no opener"); });
  WindowRequests live = window_requests_new(w);
  live.links = {{"https://c.example", 0}};
  testing::internal::CaptureStderr();
  apply_handler_requests(w, live);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oskel: open_url(https://c.example): no opener\n");
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(ApplyRequests, AFontConfigurationReachesEveryWindowOfTheThread) {
  // The settings belong to the thread: a thread of its own keeps them from
  // the other tests.
  std::thread([] {
    HubFixture asking;
    HubFixture other;
    asking.commit([](Cx&) { return Element().child(text_element("Hello")); });
    WindowRuntimeCore& w = asking.core();
    // Cleared after the commit, so that the flags seen later come from the font change alone.
    w.tree.dirty = 0;
    w.tree.relayout = 0;
    WindowRequests requests = window_requests_new(w);
    requests.font_config = std::pair<std::string, std::string>("DejaVu Sans", "DejaVu Sans Mono");
    apply_handler_requests(w, requests);
    // Applying takes the setting out of the batch, which is why the same batch has to be given the
    // pair again further down.
    EXPECT_FALSE(requests.font_config);
    EXPECT_EQ(w.text->default_family_list, "DejaVu Sans");
    EXPECT_EQ(w.text->monospace_family_list, "DejaVu Sans Mono");
    EXPECT_TRUE(w.tree.dirty && w.tree.relayout);
    // Layouts shaped with the old fonts must not be found again, so the cache is emptied along
    // with the repaint and relayout flags.
    EXPECT_TRUE(w.text_layouts.entries.empty());
    // The asking window was brought up to date while its request was applied, so a sync finds
    // nothing to do.
    EXPECT_FALSE(sync_text_settings(w));

    // The other window follows on its next look, once.
    EXPECT_TRUE(sync_text_settings(other.core()));
    EXPECT_EQ(other.core().text->default_family_list, "DejaVu Sans");
    EXPECT_FALSE(sync_text_settings(other.core()));

    // The same pair again changes nothing anywhere.
    w.tree.dirty = 0;
    requests.font_config = std::pair<std::string, std::string>("DejaVu Sans", "DejaVu Sans Mono");
    apply_handler_requests(w, requests);
    EXPECT_FALSE(w.tree.dirty);
    EXPECT_FALSE(sync_text_settings(other.core()));
  }).join();
}

// A memoised region is carried over by the view build with its texts as
// they were shaped: after a font change they are shaped again too, also a
// wrapped text whose box keeps its width.
TEST(ApplyRequests, AFontChangeShapesAgainTheTextsAMemoCarries) {
  // Each case gets a fresh thread, so both start from the default fonts; with the fonts already
  // set by the first round, the second would have no change to test.
  for (const bool fixed_width : {false, true}) {
    std::thread([fixed_width] {
      // The trace belongs to the thread that fails.
      SCOPED_TRACE(fixed_width ? "a wrapped text in a fixed width" : "a text as wide as it is");
      HubFixture f;
      // The memo's key and value are the same in every commit, so nothing in the view itself calls
      // for the text to be built again.
      const std::function<Element(Cx&)> view = [fixed_width](Cx&) {
        return Element().key("root").fill().child(memo("label", 1, [fixed_width] {
          return fixed_width
                     ? text_element("Hello there, a line long enough to wrap").width(60).key("t")
                     : text_element("Hello").key("t");
        }));
      };
      // Returns the layout by value, which keeps it alive, or an empty one when the node is
      // missing. The tests compare the addresses behind the handles: the same address means the
      // text was not shaped again.
      const auto shaped = [&f]() -> TextLayout {
        const auto at = live_node_by_path(f.core(), "root/t");
        return at ? f.core().tree.nodes[*at].text_layout : TextLayout{};
      };
      f.commit(view);
      const TextLayout before = shaped();  // held, so its address stays its own
      ASSERT_TRUE(before);
      f.commit(view);
      // Without this step the last check would prove little, since a memo that never carried
      // anything over would pass it too.
      ASSERT_EQ(&*shaped(), &*before) << "carried over unchanged";
      set_text_defaults("DejaVu Sans", "DejaVu Sans Mono");
      ASSERT_TRUE(sync_text_settings(f.core()));
      f.commit(view);
      ASSERT_TRUE(shaped());
      EXPECT_NE(&*shaped(), &*before);
    }).join();
  }
}

// Glyph mode and vertical hinting are opposites: turning the mode on switches hinting off. The
// steps build on each other: on changes it and repaints, on again does nothing, off restores
// hinting and repaints.
TEST(ApplyRequests, TheGlyphModeReachesTheWindowsText) {
  HubFixture fixture;
  fixture.commit([](Cx&) { return Element().child(text_element("Hello")); });
  WindowRuntimeCore& w = fixture.core();
  ASSERT_TRUE(w.text);
  EXPECT_TRUE(w.text->vertical_hinting);
  struct Step {
    bool mode;
    bool dirty;    // the window paints again
    bool hinting;  // the text's switch afterwards
  };
  // Asking for the mode already in force changes nothing.
  for (const Step& step :
       {Step{true, true, false}, Step{true, false, false}, Step{false, true, true}}) {
    // Cleared before each step, or the repaint asked for by the first step would hide that the
    // second asks for none.
    w.tree.dirty = 0;
    WindowRequests requests = window_requests_new(w);
    requests.glyph_mode = step.mode;
    apply_handler_requests(w, requests);
    EXPECT_FALSE(requests.glyph_mode);
    EXPECT_EQ(w.tree.dirty != 0, step.dirty) << step.mode;
    EXPECT_EQ(w.text->vertical_hinting, step.hinting) << step.mode;
  }
}

}  // namespace
}  // namespace oskel
