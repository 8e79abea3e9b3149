#include "oskel-app/window_clipboard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "oskel-platform/clipboard_service.h"
#include "oskel-platform/clipboard_store.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

ClipboardContents service_contents(ClipboardContent content) {
  ClipboardContents out;
  out.text = std::move(content.text);
  out.html = std::move(content.html);
  out.files = std::move(content.files);
  if (content.image) out.image = clipboard_image_from_png(*content.image);
  if (content.clear_after && std::isfinite(*content.clear_after)) {
    // Past a century the copy is as good as kept; the service's own deadline
    // arithmetic then stays in range.
    const double seconds = std::clamp(*content.clear_after, 0.0, 3.15e9);
    out.clear_after = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds));
  }
  return out;
}

ClipboardContent runtime_content(ClipboardContents contents) {
  ClipboardContent out;
  out.text = std::move(contents.text);
  out.html = std::move(contents.html);
  out.files = std::move(contents.files);
  if (contents.image) out.image = std::move(contents.image->png);
  out.own_copy = contents.own_copy;
  return out;
}

// An answer of the service or the store as the record the next frame
// applies: a reply for a read callback, a paste for the rest.
void queue_reply(WindowRuntimeCore& runtime, ClipboardReply reply) {
  ClipboardContent content = runtime_content(std::move(reply.contents));
  if (const auto* callback = std::get_if<CallbackTarget>(&reply.target)) {
    push_input_record(runtime.pending_input,
                      input::ClipboardReply{std::move(content), callback->id});
    return;
  }
  std::string& key = std::get<FocusedTarget>(reply.target).key;
  std::optional<std::string> focus;
  if (!key.empty()) focus = std::move(key);
  push_input_record(runtime.pending_input, input::Paste{std::move(content), std::move(focus)});
}

FocusedTarget focused_target(PasteQuery query) {
  return {std::move(query.target).value_or(std::string()), query.flavour};
}

// A read answered from the window's own store, queued for its next frame;
// false when the store has nothing for it.
bool answer_from_store(WindowRuntimeCore& runtime, const ReadTarget& target) {
  auto reply = clipboard_store_locked(*runtime.hub.clipboard_store, target);
  if (!reply) return false;
  queue_reply(runtime, std::move(*reply));
  return true;
}

void send_primary_requests(const WindowClipboard& platform, WindowRuntimeCore& runtime) {
  const ClipboardClient& client = platform.client();
  for (PrimarySelectionRequest& request : std::exchange(runtime.hub.primary_requests, {})) {
    switch (request.kind) {
      case PrimarySelectionRequest::Kind::write:
        if (request.content)
          platform.send(PrimaryWrite{std::string(request.content->text.reveal())});
        break;
      case PrimarySelectionRequest::Kind::read:
        platform.send(PrimaryRead{
            client.reply,
            FocusedTarget{std::move(request.target).value_or(std::string()), ReadFlavour::TextOnly},
            client.wake, client.ready});
        break;
    }
  }
}

}  // namespace

// What a paste asks for: everything for a field with a paste handler of its
// own, which decides itself what it takes; text and HTML for a rich field
// unless it takes secrets; plain text for any other field, and for a target
// that is gone. Focus on no field leaves the paste to the window's paste
// handler, which gets everything.
PasteQuery paste_query_for_target(const WindowRuntimeCore& runtime,
                                  std::optional<std::string> target) {
  const auto flavour = [&] {
    if (!target) return ReadFlavour::Everything;
    const std::optional<uint32_t> node = node_by_key(runtime, *target);
    const EditBinding* binding = node ? runtime.tree.nodes[*node].edit_binding.get() : nullptr;
    if (!binding) {
      const auto& fields = runtime.focus.detached_text_fields;
      if (const auto at = fields.find(*target); at != fields.end()) binding = at->second.get();
    }
    if (!binding) return node ? ReadFlavour::Everything : ReadFlavour::TextOnly;
    if (binding->on_paste) return ReadFlavour::Everything;
    if (binding->snapshot.rich && !binding->snapshot.secure) return ReadFlavour::Rich;
    return ReadFlavour::TextOnly;
  }();
  return {std::move(target), flavour};
}

PlatformReplies new_platform_replies() {
  auto [sender, receiver] = kiv::make_channel<ClipboardReply>();
  return {std::move(sender), std::move(receiver), [] {},
          std::make_shared<std::atomic<bool>>(false)};
}

WindowClipboard::WindowClipboard(WakeCallback wake, Send send)
    : WindowClipboard(
          [&] {
            PlatformReplies replies = new_platform_replies();
            replies.waker = std::move(wake);
            return replies;
          }(),
          std::move(send)) {}

WindowClipboard::WindowClipboard(PlatformReplies replies, Send send)
    : m_send(std::move(send)),
      m_client{std::move(replies.sender), std::move(replies.waker), std::move(replies.flag)},
      m_replies(std::move(replies.receiver)) {
  m_service_running = [] { return true; };
  if (!m_send) {
    m_send = [](ClipboardRequest request) { clipboard_send(std::move(request)); };
    m_service_running = clipboard_service_running;
  }
}

void request_paste_for_focus(const WindowClipboard& platform, WindowRuntimeCore& runtime,
                             std::optional<std::string> focus) {
  PasteQuery query = paste_query_for_target(runtime, std::move(focus));
  if (!runtime.hub.clipboard_store) {
    const ClipboardClient& client = platform.client();
    platform.send(
        ClipboardRead{client.reply, focused_target(std::move(query)), client.wake, client.ready});
    return;
  }
  if (answer_from_store(runtime, focused_target(std::move(query))))
    runtime.frame.needs_frame = true;
}

// A clear, then the copy, then the paste, then the reads: whatever batches
// of the frame asked for them, a paste asked after a copy gets the copy.
void flush_platform_requests(const WindowClipboard& platform, WindowRuntimeCore& runtime) {
  WindowHub& hub = runtime.hub;
  if (hub.clipboard_store) return window_apply_clipboard_request(runtime);
  const ClipboardClient& client = platform.client();
  if (std::exchange(hub.clear_requested, false) && platform.service_running())
    platform.send(ClipboardClear{});
  if (std::optional<ClipboardContent> write = std::exchange(hub.pending_write, std::nullopt)) {
    platform.send(ClipboardWrite{service_contents(std::move(*write)), nullptr, std::nullopt});
  }
  if (auto paste = std::exchange(hub.pending_paste, std::nullopt))
    request_paste_for_focus(platform, runtime, std::move(*paste));
  for (const uint64_t id : std::exchange(hub.queued_reads, {}))
    platform.send(ClipboardRead{client.reply, CallbackTarget{id}, client.wake, client.ready});
  send_primary_requests(platform, runtime);
}

void window_apply_clipboard_request(WindowRuntimeCore& runtime) {
  WindowHub& hub = runtime.hub;
  ClipboardStore& store = *hub.clipboard_store;
  if (std::exchange(hub.clear_requested, false)) clipboard_apply_request(store, ClipboardClear{});
  if (std::optional<ClipboardContent> write = std::exchange(hub.pending_write, std::nullopt)) {
    clipboard_apply_request(
        store, ClipboardWrite{service_contents(std::move(*write)), nullptr, std::nullopt});
  }
  std::vector<ReadTarget> reads;
  if (auto paste = std::exchange(hub.pending_paste, std::nullopt))
    reads.emplace_back(focused_target(paste_query_for_target(runtime, std::move(*paste))));
  for (const uint64_t id : std::exchange(hub.queued_reads, {}))
    reads.emplace_back(CallbackTarget{id});
  bool queued = false;
  for (const ReadTarget& target : reads) queued = answer_from_store(runtime, target) || queued;
  // A store stands for the clipboard alone: a run without a desktop has no
  // selection to offer or read.
  hub.primary_requests.clear();
  if (queued) runtime.frame.needs_frame = true;
}

bool WindowClipboard::take_reply_flag() {
  return m_client.ready && m_client.ready->exchange(false);
}

bool WindowClipboard::deliver(WindowRuntimeCore& runtime) {
  bool queued = false;
  while (auto reply = m_replies.try_recv()) {
    queue_reply(runtime, std::move(*reply));
    queued = true;
  }
  if (queued) runtime.frame.needs_frame = true;
  return queued;
}

}  // namespace oskel
