// A window's clipboard requests leave for the service in the order the
// handlers made them, and the service's answers come back as the input
// records the runtime applies: pastes for the focused field, replies for
// read callbacks.

#include "oskel-app/window_clipboard.h"

#include <gtest/gtest.h>

#include "oskel-platform/clipboard_service.h"
#include "oskel-platform/clipboard_store.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

TEST(WindowClipboard, RequestsLeaveInOrderAndAnswersBecomeRecords) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  // The wake travels inside the requests, so it keeps nothing that holds them.
  auto wakes = std::make_shared<int>(0);
  auto sent = std::make_shared<std::vector<ClipboardRequest>>();
  WindowClipboard clipboard([wakes] { ++*wakes; },
                            [sent](ClipboardRequest r) { sent->push_back(std::move(r)); });
  runtime.hub.queued_reads = {7};
  runtime.hub.pending_paste.emplace("field");
  runtime.hub.pending_write = ClipboardContent{kiv::SecretString("pin 1234"), "<b>pin</b>", 30.0};
  runtime.hub.clear_requested = true;
  flush_platform_requests(clipboard, runtime);
  EXPECT_FALSE(runtime.hub.clear_requested);
  EXPECT_FALSE(runtime.hub.pending_write);
  EXPECT_FALSE(runtime.hub.pending_paste);
  EXPECT_TRUE(runtime.hub.queued_reads.empty());

  ASSERT_EQ(sent->size(), 4u);
  EXPECT_TRUE(std::holds_alternative<ClipboardClear>((*sent)[0]));
  const auto& write = std::get<ClipboardWrite>((*sent)[1]);
  EXPECT_EQ(write.contents.text.reveal(), "pin 1234");
  EXPECT_EQ(write.contents.html, "<b>pin</b>");
  EXPECT_EQ(write.contents.clear_after, std::chrono::seconds(30));
  auto& paste = std::get<ClipboardRead>((*sent)[2]);
  EXPECT_EQ(std::get<FocusedTarget>(paste.target).key, "field");
  // Nothing by that key any more: the paste still goes out, for plain text.
  EXPECT_EQ(std::get<FocusedTarget>(paste.target).flavour, ReadFlavour::TextOnly);
  auto& read = std::get<ClipboardRead>((*sent)[3]);
  EXPECT_EQ(std::get<CallbackTarget>(read.target).id, 7u);

  // The worker answers on the window's channel and wakes it; the window
  // turns the answers into records for its next frame.
  EXPECT_FALSE(clipboard.deliver(runtime));
  ClipboardContents pasted;
  pasted.text.assign("pasted");
  pasted.files = {"/tmp/shot.png"};
  pasted.own_copy = true;
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                    'I',  'H', 'D', 'R', 0,    0,    0,    2,    0, 0, 0, 3};
  pasted.image = clipboard_image_from_png(png);
  ASSERT_TRUE(pasted.image);
  EXPECT_FALSE(clipboard.take_reply_flag());
  answer_read(paste, ClipboardReply{paste.target, pasted});
  ClipboardContents for_callback;
  for_callback.text.assign("read");
  ASSERT_TRUE(read.reply.send(ClipboardReply{read.target, for_callback}));
  EXPECT_EQ(*wakes, 1);
  EXPECT_TRUE(clipboard.deliver(runtime));
  // The window learns the service answered even after a frame took the
  // answers off the channel, and learns it once.
  EXPECT_TRUE(clipboard.take_reply_flag());
  EXPECT_FALSE(clipboard.take_reply_flag());
  ASSERT_EQ(runtime.pending_input.size(), 2u);
  const auto* as_paste = std::get_if<input::Paste>(&runtime.pending_input[0].payload);
  ASSERT_TRUE(as_paste);
  EXPECT_EQ(as_paste->content.text.reveal(), "pasted");
  EXPECT_EQ(as_paste->content.files, pasted.files);
  EXPECT_TRUE(as_paste->content.own_copy);
  ASSERT_TRUE(as_paste->content.image);
  EXPECT_EQ(*as_paste->content.image, png);
  const auto* reply = std::get_if<input::ClipboardReply>(&runtime.pending_input[1].payload);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->reply_id, 7u);
  EXPECT_EQ(reply->content.text.reveal(), "read");
}

// A paste asks the clipboard for what its target can take: a plain or a
// secure field plain text, a rich field HTML too, and everything where a
// paste handler may take an image or files, the field's own whatever the
// field is, or the window's while focus is on no field.
TEST(WindowClipboard, APasteAsksForWhatItsTargetCanTake) {
  struct Fields {};
  WindowRuntime<Fields> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), {}};
  bind_app_state(window);
  std::function<Element(Cx&)> view = [](Cx&) {
    EditModel secret = edit_model_from_str("");
    secret.secure = true;
    EditModel rich = edit_model_from_str("");
    rich.rich = true;
    EditModel rich_secret = rich;
    rich_secret.secure = true;
    const auto take = [](Fields&, HandlerContext&, const PastedContent&) { return false; };
    return Element()
        .key("root")
        .fill()
        .child(text_box_element(edit_model_from_str(""), TextStyle{}).key("plain"))
        .child(text_box_element(secret, TextStyle{}).key("secret"))
        .child(text_box_element(rich, TextStyle{}).key("rich"))
        .child(text_box_element(rich_secret, TextStyle{}).key("rich-secret"))
        .child(
            text_box_element(rich_secret, TextStyle{}).key("secret-taker").on_paste<Fields>(take))
        .child(text_box_element(edit_model_from_str(""), TextStyle{})
                   .key("composer")
                   .on_paste<Fields>(take))
        .child(Element().key("button").size(10, 10).focusable());
  };
  WindowRequests requests;
  run_commit(window.core, view, requests);
  const auto path = [&](std::string_view key) {
    for (const RetainedNode& n : window.core.tree.nodes)
      if (n.key && *n.key == key) return n.path;
    ADD_FAILURE() << key;
    return std::string();
  };
  const struct {
    std::optional<std::string> target;
    ReadFlavour flavour;
  } cases[] = {
      {path("plain"), ReadFlavour::TextOnly},
      {path("secret"), ReadFlavour::TextOnly},
      {path("rich"), ReadFlavour::Rich},
      {path("rich-secret"), ReadFlavour::TextOnly},
      {path("secret-taker"), ReadFlavour::Everything},
      {path("composer"), ReadFlavour::Everything},
      {path("button"), ReadFlavour::Everything},
      {std::string("gone"), ReadFlavour::TextOnly},
      {std::nullopt, ReadFlavour::Everything},
  };
  std::vector<ClipboardRequest> sent;
  WindowClipboard clipboard([] {}, [&](ClipboardRequest r) { sent.push_back(std::move(r)); });
  for (const auto& c : cases) {
    window.core.hub.pending_paste.emplace(c.target);
    flush_platform_requests(clipboard, window.core);
  }
  ASSERT_EQ(sent.size(), std::size(cases));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(std::get<FocusedTarget>(std::get<ClipboardRead>(sent[i]).target).flavour,
              cases[i].flavour)
        << cases[i].target.value_or("(nothing focused)");
  }
}

// A window with a clipboard of its own never reaches the service: its copy
// lands in the store (and a clear takes back a copy meant to expire), and a paste or a read it asks
// for after the copy is answered in the same flush, ready for the next frame; a paste the store has
// nothing for is not answered at all.
TEST(WindowClipboard, AWindowWithItsOwnStoreIsAnsweredInTheSameFlush) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  auto store = std::make_shared<ClipboardStore>();
  runtime.hub.clipboard_store = store;
  runtime.frame.needs_frame = false;
  std::vector<ClipboardRequest> sent;
  WindowClipboard clipboard([] {}, [&](ClipboardRequest r) { sent.push_back(std::move(r)); });
  runtime.hub.pending_paste.emplace("gone");
  flush_platform_requests(clipboard, runtime);
  EXPECT_TRUE(runtime.pending_input.empty());
  EXPECT_FALSE(runtime.frame.needs_frame);

  runtime.hub.pending_write = ClipboardContent{kiv::SecretString("copied"), "<i>copied</i>", 30.0};
  runtime.hub.pending_paste.emplace("gone");
  runtime.hub.queued_reads = {2};
  flush_platform_requests(clipboard, runtime);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(runtime.hub.pending_write);
  EXPECT_FALSE(runtime.hub.pending_paste);
  EXPECT_TRUE(runtime.hub.queued_reads.empty());
  ASSERT_TRUE(store->contents());
  EXPECT_EQ(store->contents()->text.reveal(), "copied");
  ASSERT_EQ(runtime.pending_input.size(), 2u);
  const auto* paste = std::get_if<input::Paste>(&runtime.pending_input[0].payload);
  ASSERT_TRUE(paste);
  EXPECT_EQ(paste->content.text.reveal(), "copied");
  // A target that is gone asks for plain text only.
  EXPECT_FALSE(paste->content.html);
  ASSERT_TRUE(paste->captured_focus);
  EXPECT_EQ(*paste->captured_focus, "gone");
  const auto* reply = std::get_if<input::ClipboardReply>(&runtime.pending_input[1].payload);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->reply_id, 2u);
  EXPECT_EQ(reply->content.html, "<i>copied</i>");
  EXPECT_TRUE(runtime.frame.needs_frame);
  EXPECT_FALSE(clipboard.deliver(runtime));

  runtime.pending_input.clear();
  runtime.hub.clear_requested = true;
  runtime.hub.pending_paste.emplace(std::nullopt);
  flush_platform_requests(clipboard, runtime);
  EXPECT_FALSE(store->contents());
  EXPECT_TRUE(runtime.pending_input.empty());
  EXPECT_TRUE(sent.empty());
}

// A paste into the focus target goes to the service for a window without a
// clipboard of its own, and is answered at once from the store of a window
// with one; an empty store answers nothing.
TEST(WindowClipboard, APasteForTheFocusIsSentOrAnsweredFromTheWindowsStore) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  std::vector<ClipboardRequest> sent;
  WindowClipboard clipboard([] {}, [&](ClipboardRequest r) { sent.push_back(std::move(r)); });
  request_paste_for_focus(clipboard, runtime, std::string("note"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<FocusedTarget>(std::get<ClipboardRead>(sent[0]).target).key, "note");

  auto store = std::make_shared<ClipboardStore>();
  runtime.hub.clipboard_store = store;
  runtime.frame.needs_frame = false;
  request_paste_for_focus(clipboard, runtime, std::string("note"));
  EXPECT_TRUE(runtime.pending_input.empty());
  EXPECT_FALSE(runtime.frame.needs_frame);
  ClipboardContents copied;
  copied.text.assign("copied");
  clipboard_apply_request(*store, ClipboardWrite{std::move(copied), nullptr, std::nullopt});
  request_paste_for_focus(clipboard, runtime, std::string("note"));
  EXPECT_EQ(sent.size(), 1u);
  ASSERT_EQ(runtime.pending_input.size(), 1u);
  const auto* paste = std::get_if<input::Paste>(&runtime.pending_input[0].payload);
  ASSERT_TRUE(paste);
  EXPECT_EQ(paste->content.text.reveal(), "copied");
  EXPECT_EQ(paste->captured_focus, "note");
  EXPECT_TRUE(runtime.frame.needs_frame);
}

// Handlers of one frame may copy and paste in separate batches; whichever
// batch came first, the paste gets what the frame copied, not what the
// clipboard held before, on the desktop's clipboard as in a window's own.
TEST(WindowClipboard, APasteGetsWhatTheSameFrameCopied) {
  for (const bool own_store : {false, true}) {
    for (const bool copy_first : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "own store " << own_store << ", copy first " << copy_first);
      WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
      auto store = std::make_shared<ClipboardStore>();
      ClipboardContents before;
      before.text.assign("before");
      clipboard_apply_request(*store, ClipboardWrite{std::move(before), nullptr, std::nullopt});
      if (own_store) runtime.hub.clipboard_store = store;
      runtime.focus.focused_path = "field";
      // Stands in for the worker: it answers from the same kind of store.
      std::vector<ClipboardReply> answers;
      WindowClipboard clipboard([] {},
                                [&](ClipboardRequest request) {
                                  if (auto* read = std::get_if<ClipboardRead>(&request)) {
                                    if (auto reply = clipboard_store_locked(*store, read->target))
                                      answers.push_back(std::move(*reply));
                                    return;
                                  }
                                  clipboard_apply_request(*store, std::move(request));
                                });
      WindowRequests copy = window_requests_new(runtime);
      copy.clipboard_write = ClipboardContent{kiv::SecretString("copied"), std::nullopt, {}};
      WindowRequests paste = window_requests_new(runtime);
      paste.paste = true;
      apply_handler_requests(runtime, copy_first ? copy : paste);
      apply_handler_requests(runtime, copy_first ? paste : copy);
      flush_platform_requests(clipboard, runtime);

      std::string pasted;
      if (own_store) {
        ASSERT_EQ(runtime.pending_input.size(), 1u);
        const auto* record = std::get_if<input::Paste>(&runtime.pending_input[0].payload);
        ASSERT_TRUE(record);
        pasted = record->content.text.reveal();
      } else {
        ASSERT_EQ(answers.size(), 1u);
        pasted = answers[0].contents.text.reveal();
      }
      EXPECT_EQ(pasted, "copied");
    }
  }
}

// The service clears only a copy of ours: a clear before any other use of
// it is dropped rather than starting it for nothing.
TEST(WindowClipboard, AClearBeforeAnyOtherUseDoesNotStartTheService) {
  clipboard_service_shutdown();
  ASSERT_FALSE(clipboard_service_running());
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  WindowClipboard clipboard([] {});
  runtime.hub.clear_requested = true;
  flush_platform_requests(clipboard, runtime);
  EXPECT_FALSE(runtime.hub.clear_requested);
  EXPECT_FALSE(clipboard_service_running());
  clipboard_service_shutdown();
}

}  // namespace
}  // namespace oskel
