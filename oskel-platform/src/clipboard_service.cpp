/*
 * Moves clipboard work onto a worker thread: callers queue a request, and the worker opens, uses
 * and destroys the clipboard handle itself. Regular writes, clears and reads go through a keeper,
 * which reaches the handle by way of a place object, while the primary selection goes straight to
 * the handle. While a sensitive copy is pending, the worker also wakes by itself to clear it when
 * due or to notice that it was replaced. The service is made on first use, and shutting it down
 * waits only briefly for the worker's last clear.
 */
#include "oskel-platform/clipboard_service.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/secret_string.h"
#include "clipboard_keeper.h"
#include "oskel/html_sanitize.h"

namespace oskel {

namespace {

using detail::Clock;
using detail::PendingSensitiveWrite;

constexpr auto kShutdownWait = std::chrono::milliseconds(250);
// While a sensitive copy is pending the worker looks at the clipboard this often.
constexpr auto kPendingPoll = std::chrono::seconds(1);

// A read text moved into the wiped buffer; the string it came in is wiped
// before it is freed.
void take_text(std::optional<std::string>& text, kiv::SecretString& into) {
  if (!text) return;
  into = kiv::SecretString(std::move(*text));
  text.reset();
}

// The system clipboard behind the worker's handle.
class SystemPlace final : public detail::ClipboardPlace {
 public:
  // Refers to the worker's pointer rather than to the handle, because the place is built before
  // the clipboard is opened. The other methods dereference it unchecked, so they may run only once
  // the handle is set.
  explicit SystemPlace(std::unique_ptr<ClipboardHandle>& handle) : m_handle(handle) {}

  // Exactly one form, chosen in this order: a sensitive text with its hint;
  // files; an image that decodes; HTML with its text; the text.
  kiv::Result<void> put(const ClipboardContents& contents) override {
    kiv::window::ClipboardOffer offer;
    // A sensitive write offers its text alone, even when files, an image or HTML came with it.
    if (contents.clear_after) {
      offer.text.emplace(contents.text.reveal());
      offer.sensitive = true;
    } else if (!contents.files.empty()) {
      offer.files = contents.files;
    } else if (contents.image && contents.image->png && decode_png(*contents.image->png)) {
      offer.png = *contents.image->png;
    } else if (contents.html) {
      offer.html = contents.html;
      offer.text.emplace(contents.text.reveal());
    } else {
      offer.text.emplace(contents.text.reveal());
    }
    return m_handle->write(std::move(offer));
  }

  void clear() override { (void)m_handle->clear(); }

  // Ownership is judged by content: the text is read back and its keyed hash compared with the one
  // saved at the write. No readable text counts as not owned.
  bool still_own(const PendingSensitiveWrite& pending,
                 const kiv::crypto::SipHashKey& key) override {
    std::optional<std::string> text = m_handle->read_text();
    if (!text) return false;
    bool same = kiv::crypto::siphash13(key, *text) == pending.text_hash;
    kiv::wipe_string(*text);
    return same;
  }

  std::optional<ClipboardContents> get(ReadFlavour flavour) override {
    ClipboardContents contents;
    if (flavour == ReadFlavour::TextOnly) {
      std::optional<std::string> text = m_handle->read_text();
      if (!text) return std::nullopt;
      take_text(text, contents.text);
      return contents;
    }
    if (flavour == ReadFlavour::Rich) {
      std::optional<std::string> text = m_handle->read_text();
      std::optional<std::string> html = m_handle->read_html();
      // Empty or oversized HTML is treated as absent, so a rich read that finds nothing else
      // returns none instead of an empty result.
      if (html && (html->empty() || html->size() > kMaxClipboardHtml)) {
        kiv::wipe_string(*html);
        html.reset();
      }
      // Noted before take_text resets the optional. An empty string that was really read still
      // counts as found, which the moved text could not show.
      const bool had_text = text.has_value();
      take_text(text, contents.text);
      if (!had_text && !html) return std::nullopt;
      contents.html = std::move(html);
      return contents;
    }
    std::optional<ClipboardSnapshot> snapshot = read_clipboard_snapshot(*m_handle, true);
    if (!snapshot) return std::nullopt;
    const bool had_text = snapshot->text.has_value();
    take_text(snapshot->text, contents.text);
    contents.html = std::move(snapshot->html);
    contents.files = std::move(snapshot->files);
    // PNG data that fails the header checks leaves the image unset, and if nothing else was read
    // the whole read finds nothing.
    if (snapshot->image) contents.image = clipboard_image_from_png(*snapshot->image);
    if (!had_text && !contents.html && !contents.image && contents.files.empty())
      return std::nullopt;
    return contents;
  }

 private:
  std::unique_ptr<ClipboardHandle>& m_handle;
};

// Merges several lambdas into one callable, so that std::visit picks the one matching the
// request's type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Runs until a shutdown request arrives or the channel closes. Each round first settles the
// pending sensitive write and then serves the request, so a request meets up-to-date state.
void clipboard_worker_main(kiv::Receiver<ClipboardRequest> requests,
                           kiv::Sender<std::monostate> done, const ClipboardOpener& opener) {
  detail::ClipboardKeeper keeper;
  std::unique_ptr<ClipboardHandle> handle;
  SystemPlace place(handle);
  for (bool running = true; running;) {
    std::expected<ClipboardRequest, kiv::RecvError> next;
    if (keeper.pending) {
      // Sleeps until the poll or the deadline, whichever is sooner: a deadline 300 ms away wakes
      // it after 300 ms, one 30 s away after 1 s. Without a deadline only the poll applies.
      Clock::time_point wake = Clock::now() + kPendingPoll;
      if (keeper.pending->deadline) wake = std::min(wake, *keeper.pending->deadline);
      next = requests.recv_until(wake);
    } else {
      next = requests.recv();
    }
    // A timeout is an error here too, but it must go on to the pending check below; only a closed
    // channel ends the loop.
    if (!next && next.error() == kiv::RecvError::closed) break;
    if (handle && keeper.pending) {
      const auto& deadline = keeper.pending->deadline;
      // A due deadline is tested before ownership, so the clipboard is read back here only while
      // time remains.
      if (deadline && Clock::now() >= *deadline)
        keeper.clear_if_own(place, nullptr);
      else if (!place.still_own(*keeper.pending, keeper.key()))
        keeper.complete({WriteOutcome::Kind::Replaced, {}});
    }
    if (!next) continue;
    ClipboardRequest& request = *next;
    if (std::holds_alternative<ClipboardShutdown>(request)) break;
    // Forgetting a sensitive copy that is not there never opens the clipboard.
    if (std::holds_alternative<ClipboardClear>(request) && !keeper.pending) continue;
    // The clipboard is opened by the first request that needs it. A failed attempt leaves the
    // handle null, so the next such request tries again, and a write that carries a job is told of
    // the failure.
    if (!handle) {
      auto opened = opener();
      if (!opened) {
        if (auto* write = std::get_if<ClipboardWrite>(&request)) {
          if (write->job) {
            write->job->store({WriteOutcome::Kind::Failed, "no clipboard"});
            if (write->waker) (*write->waker)();
          }
        }
        continue;
      }
      handle = std::move(*opened);
    }
    std::visit(Overloaded{
                   [&](ClipboardWrite& write) { keeper.write(place, std::move(write)); },
                   [&](ClipboardClear& clear) { keeper.clear_if_own(place, clear.job); },
                   [&](ClipboardRead& read) {
                     auto reply = keeper.read(place, read.target);
                     // A focused read that found nothing gets no answer at all, unlike a primary
                     // read, which is answered with empty contents.
                     if (reply) answer_read(read, std::move(*reply));
                   },
                   [&](ClipboardShutdown&) { running = false; },
                   [&](PrimaryWrite& write) {
                     if (auto written = handle->write_primary(std::move(write.text)); !written)
                       kiv::log_line(kiv::kOskelLogPrefix,
                                     "primary selection: " + written.error().message);
                   },
                   [&](PrimaryRead& read) {
                     ClipboardReply reply{std::move(read.target), {}};
                     std::optional<std::string> text = handle->read_primary_text();
                     take_text(text, reply.contents.text);
                     answer_read(read, std::move(reply));
                   },
               },
               request);
  }
  // This has to come before the handle is reset, since the place works through it. The done
  // message goes last, so a shutdown that receives it knows the clear has been attempted.
  if (handle) keeper.clear_if_own(place, nullptr);
  handle.reset();
  keeper.pending.reset();
  keeper.fingerprint.reset();
  requests.close();
  done.send(std::monostate{});
}

}  // namespace

ClipboardService::ClipboardService(
    ClipboardOpener opener,
    std::pair<kiv::Sender<ClipboardRequest>, kiv::Receiver<ClipboardRequest>> channel)
    : m_requests(std::move(channel.first)) {
  auto receiver = std::move(channel.second);
  auto [done_sender, done] = kiv::make_channel<std::monostate>();
  try {
    // The lambda is mutable because the channel ends are moved out of its captures into the
    // worker.
    m_thread.emplace([receiver = std::move(receiver), done_sender = std::move(done_sender),
                      opener = std::move(opener)]() mutable {
      clipboard_worker_main(std::move(receiver), std::move(done_sender), opener);
    });
  } catch (const std::system_error& error) {
    kiv::log_line(kiv::kOskelLogPrefix, std::string("clipboard worker: ") + error.what());
    std::abort();
  }
  pthread_setname_np(m_thread->native_handle(), "oskel-clipboard");
  m_done.emplace(std::move(done));
}

// Thread and done receiver are taken out under the lock, so a second call finds neither and
// returns. The wait itself runs unlocked. A worker that reports in time is about to end and is
// joined; one that is stuck is detached, so the caller is not held up.
void ClipboardService::shutdown() {
  std::optional<std::thread> thread;
  std::optional<kiv::Receiver<std::monostate>> done;
  {
    std::lock_guard lock(m_mutex);
    thread = std::exchange(m_thread, std::nullopt);
    done = std::exchange(m_done, std::nullopt);
  }
  if (!thread || !done) return;
  m_requests.send(ClipboardShutdown{});
  if (done->recv_for(kShutdownWait))
    thread->join();
  else
    thread->detach();
}

namespace {

// The current service, made on first use. One that was shut down is kept
// (another thread may still be sending to it) and a later use makes a new
// one, on the display of that moment.
struct ServiceSlot {
  std::mutex mutex;
  ClipboardService* current = nullptr;
  std::vector<ClipboardService*> retired;
};

ServiceSlot& service_slot() {
  // Allocated once and never deleted, so no static destructor can take the slot away from threads
  // still running at exit.
  static ServiceSlot* slot = new ServiceSlot;
  return *slot;
}

}  // namespace

ClipboardService& clipboard_service() {
  ServiceSlot& slot = service_slot();
  std::lock_guard lock(slot.mutex);
  // Made under the lock, so two threads asking first at the same moment share one service.
  if (!slot.current) slot.current = new ClipboardService(open_system_clipboard);
  return *slot.current;
}

// Only looks at the slot, whereas clipboard_service() would start a worker.
bool clipboard_service_running() {
  ServiceSlot& slot = service_slot();
  std::lock_guard lock(slot.mutex);
  return slot.current != nullptr;
}

void clipboard_send(ClipboardRequest request) {
  clipboard_service().send(std::move(request));
}

void send_clipboard_request(const ClipboardClient& client, ReadTarget target) {
  clipboard_send(ClipboardRead{client.reply, std::move(target), client.wake, client.ready});
}

void clipboard_service_shutdown() {
  ServiceSlot& slot = service_slot();
  ClipboardService* service = nullptr;
  {
    std::lock_guard lock(slot.mutex);
    // The slot is emptied under the lock but the shutdown runs after it is released. Other threads
    // are then not blocked for the wait, and a request sent meanwhile starts a new service.
    service = std::exchange(slot.current, nullptr);
    if (service) slot.retired.push_back(service);
  }
  if (service) service->shutdown();
}

}  // namespace oskel
