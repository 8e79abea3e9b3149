// A window's clipboard requests leave for the service in the order the
// handlers made them, and the service's answers come back as the input
// records the runtime applies: pastes for the focused field, replies for
// read callbacks.

#include "oskel-app/window_clipboard.h"

#include <gtest/gtest.h>

#include "oskel-runtime/window_runtime.h"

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
  clipboard.flush(runtime);
  EXPECT_TRUE(runtime.hub.clipboard_outbox.empty());

  ASSERT_EQ(sent->size(), 4u);
  EXPECT_TRUE(std::holds_alternative<ClipboardClear>((*sent)[0]));
  const auto& write = std::get<ClipboardWrite>((*sent)[1]);
  EXPECT_EQ(write.contents.text, "pin 1234");
  EXPECT_EQ(write.contents.html, "<b>pin</b>");
  EXPECT_EQ(write.contents.clear_after, std::chrono::seconds(30));
  auto& paste = std::get<ClipboardRead>((*sent)[2]);
  EXPECT_EQ(std::get<FocusedTarget>(paste.target).key, "field");
  // A field that is gone gets plain text.
  EXPECT_EQ(std::get<FocusedTarget>(paste.target).flavour, ReadFlavour::TextOnly);
  auto& read = std::get<ClipboardRead>((*sent)[3]);
  EXPECT_EQ(std::get<CallbackTarget>(read.target).id, 7u);

  // The worker answers on the window's channel and wakes it; the window
  // turns the answers into records for its next frame.
  EXPECT_FALSE(clipboard.deliver(runtime));
  ClipboardContents pasted;
  pasted.text = "pasted";
  ASSERT_TRUE(paste.reply.send(ClipboardReply{paste.target, pasted}));
  ClipboardContents for_callback;
  for_callback.text = "read";
  ASSERT_TRUE(read.reply.send(ClipboardReply{read.target, for_callback}));
  paste.wake();
  EXPECT_EQ(*wakes, 1);
  EXPECT_TRUE(clipboard.deliver(runtime));
  ASSERT_EQ(runtime.pending_input.size(), 2u);
  const auto* as_paste = std::get_if<input::Paste>(&runtime.pending_input[0].payload);
  ASSERT_TRUE(as_paste);
  EXPECT_EQ(as_paste->content.text.reveal(), "pasted");
  const auto* reply = std::get_if<input::ClipboardReply>(&runtime.pending_input[1].payload);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->reply_id, 7u);
  EXPECT_EQ(reply->content.text.reveal(), "read");
}

}  // namespace
}  // namespace oskel
