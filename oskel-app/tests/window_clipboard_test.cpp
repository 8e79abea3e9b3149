// A window's clipboard requests leave for the service in the order the
// handlers made them, and the service's answers come back as the input
// records the runtime applies: pastes for the focused field, replies for
// read callbacks.

#include "oskel-app/window_clipboard.h"

#include <gtest/gtest.h>

#include "oskel-platform/clipboard_store.h"
#include "oskel-runtime/commit.h"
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
  using Kind = QueuedClipboardRequest::Kind;
  ClipboardContent secret{kiv::SecretString("pin 1234"), "<b>pin</b>", 30.0};
  runtime.hub.clipboard_outbox.push_back({Kind::clear, std::nullopt, std::nullopt, 0});
  runtime.hub.clipboard_outbox.push_back({Kind::write, std::move(secret), std::nullopt, 0});
  runtime.hub.clipboard_outbox.push_back({Kind::read_focused, std::nullopt, "field", 0});
  runtime.hub.clipboard_outbox.push_back({Kind::read_callback, std::nullopt, std::nullopt, 7});
  flush_platform_requests(clipboard, runtime);
  EXPECT_TRUE(runtime.hub.clipboard_outbox.empty());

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
  ASSERT_TRUE(paste.reply.send(ClipboardReply{paste.target, pasted}));
  ClipboardContents for_callback;
  for_callback.text.assign("read");
  ASSERT_TRUE(read.reply.send(ClipboardReply{read.target, for_callback}));
  paste.wake();
  EXPECT_EQ(*wakes, 1);
  EXPECT_TRUE(clipboard.deliver(runtime));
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
    window.core.hub.clipboard_outbox.push_back(
        {QueuedClipboardRequest::Kind::read_focused, std::nullopt, c.target, 0});
  }
  flush_platform_requests(clipboard, window.core);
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
  using Kind = QueuedClipboardRequest::Kind;
  const auto queue = [&](Kind kind, std::optional<std::string> target, uint64_t id) {
    runtime.hub.clipboard_outbox.push_back({kind, std::nullopt, std::move(target), id});
  };

  queue(Kind::read_focused, std::string("gone"), 0);
  flush_platform_requests(clipboard, runtime);
  EXPECT_TRUE(runtime.pending_input.empty());
  EXPECT_FALSE(runtime.frame.needs_frame);

  runtime.hub.clipboard_outbox.push_back(
      {Kind::write, ClipboardContent{kiv::SecretString("copied"), "<i>copied</i>", 30.0},
       std::nullopt, 0});
  queue(Kind::read_focused, std::string("gone"), 0);
  queue(Kind::read_callback, std::nullopt, 2);
  flush_platform_requests(clipboard, runtime);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(runtime.hub.clipboard_outbox.empty());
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
  queue(Kind::clear, std::nullopt, 0);
  queue(Kind::read_focused, std::nullopt, 0);
  flush_platform_requests(clipboard, runtime);
  EXPECT_FALSE(store->contents());
  EXPECT_TRUE(runtime.pending_input.empty());
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace oskel
