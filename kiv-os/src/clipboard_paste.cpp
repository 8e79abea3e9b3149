#include "kiv-os/clipboard_paste.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/utf8.h"
#include "crypto/siphash.h"
#include "oskel-render/clipboard_snapshot.h"
#include "window/clipboard.h"

namespace kiv::os {
namespace {

struct SharedClipboard {
  std::mutex mutex;
  std::unique_ptr<window::SystemClipboard> handle;
};

SharedClipboard& shared_clipboard() {
  static SharedClipboard shared;
  return shared;
}

std::unexpected<Error> clipboard_error(const Error& error) {
  return fail(error.kind, "clipboard: " + error.message);
}

// Runs `operation` on the shared handle with its lock held, making the
// handle first when there is none (a failed making is tried again next time).
template <class Operation>
auto with_clipboard(Operation operation)
    -> decltype(operation(std::declval<window::SystemClipboard&>())) {
  SharedClipboard& shared = shared_clipboard();
  std::lock_guard lock(shared.mutex);
  if (!shared.handle) {
    auto opened = window::SystemClipboard::open();
    if (!opened) return clipboard_error(opened.error());
    shared.handle = std::move(*opened);
  }
  return operation(*shared.handle);
}

bool is_text_target(std::string_view target) {
  return target == "UTF8_STRING" || target == "STRING" || target == "TEXT" ||
         target.starts_with("text/plain");
}

// Targets every owner offers about itself rather than its contents.
bool is_meta_target(std::string_view target) {
  return target == "TARGETS" || target == "TIMESTAMP" || target == "MULTIPLE" ||
         target == "SAVE_TARGETS" || target == "DELETE" || target == "INSERT_SELECTION" ||
         target == "INSERT_PROPERTY" || target == "COMPOUND_TEXT" ||
         target == "x-kde-passwordManagerHint" || target.starts_with("text/plain");
}

const ClipboardFormat* first_format(const ClipboardSnapshot& snapshot, std::string_view type) {
  for (const ClipboardItem& item : snapshot.items)
    for (const ClipboardFormat& format : item)
      if (format.type_name == type && !format.data.empty()) return &format;
  return nullptr;
}

std::vector<std::string> split_paths(std::string_view data) {
  std::vector<std::string> paths;
  while (!data.empty()) {
    std::size_t end = data.find('\0');
    if (end == std::string_view::npos) end = data.size();
    if (end > 0) paths.emplace_back(data.substr(0, end));
    data.remove_prefix(std::min(data.size(), end + 1));
  }
  return paths;
}

}  // namespace

Result<std::string> clipboard_read_text() {
  return with_clipboard([](window::SystemClipboard& clipboard) -> Result<std::string> {
    auto text = clipboard.read_text();
    if (!text) return clipboard_error(text.error());
    return std::move(*text);
  });
}

Result<void> clipboard_set_text(std::string_view text) {
  return with_clipboard([&](window::SystemClipboard& clipboard) -> Result<void> {
    window::ClipboardOffer offer;
    offer.text.emplace(text);
    auto written = clipboard.write(std::move(offer));
    if (!written) return clipboard_error(written.error());
    return {};
  });
}

ClipboardSnapshot clipboard_save() {
  ClipboardSnapshot snapshot;
  auto targets =
      with_clipboard([](window::SystemClipboard& clipboard) -> Result<std::vector<std::string>> {
        return clipboard.targets();
      });
  if (!targets) return snapshot;
  auto offered = [&](auto predicate) {
    return std::ranges::any_of(
        *targets, [&](const std::string& target) { return predicate(std::string_view(target)); });
  };
  ClipboardItem formats;
  // Each read takes the lock on its own: a restore may run in between.
  auto save = [&](const char* type_name, bool is_offered, auto read) {
    if (!is_offered) return;
    auto data = with_clipboard(read);
    if (data)
      formats.push_back({type_name, std::move(*data)});
    else
      snapshot.incomplete = true;
  };
  save(kClipboardText, offered(is_text_target),
       [](window::SystemClipboard& clipboard) { return clipboard.read_text(); });
  save(kClipboardHtml, offered([](std::string_view t) { return t == "text/html"; }),
       [](window::SystemClipboard& clipboard) { return clipboard.read_html(); });
  save(kClipboardPng, offered([](std::string_view t) { return t == "image/png"; }),
       [](window::SystemClipboard& clipboard) -> Result<std::string> {
         auto png = clipboard.read_png();
         if (!png) return std::unexpected(png.error());
         return std::string(png->begin(), png->end());
       });
  save(kClipboardFilePaths, offered([](std::string_view t) { return t == "text/uri-list"; }),
       [](window::SystemClipboard& clipboard) -> Result<std::string> {
         auto files = clipboard.read_files();
         if (!files) return std::unexpected(files.error());
         std::string data;
         for (const std::string& path : *files) data += path + '\0';
         return data;
       });
  // An owner offering only forms we cannot keep (a JPEG, say) would lose
  // them to a restore that clears the clipboard.
  if (formats.empty() && offered([](std::string_view t) { return !is_meta_target(t); }))
    snapshot.incomplete = true;
  if (!formats.empty()) snapshot.items.push_back(std::move(formats));
  return snapshot;
}

std::uint64_t clipboard_fingerprint_of(std::string_view text) {
  std::string bytes(text);
  bytes.push_back('\xFF');
  return crypto::siphash13({}, bytes);
}

std::uint64_t clipboard_text_fingerprint() {
  auto text = clipboard_read_text();
  return clipboard_fingerprint_of(text ? *text : std::string());
}

Result<void> clipboard_write_snapshot(const ClipboardSnapshot& snapshot) {
  window::ClipboardOffer offer;
  if (const ClipboardFormat* text = first_format(snapshot, kClipboardText)) {
    std::string decoded = decode_utf8_lossy(text->data);
    while (!decoded.empty() && decoded.back() == '\0') decoded.pop_back();
    offer.text = std::move(decoded);
  }
  if (const ClipboardFormat* files = first_format(snapshot, kClipboardFilePaths))
    offer.files = split_paths(files->data);
  if (const ClipboardFormat* png = first_format(snapshot, kClipboardPng)) {
    std::vector<std::uint8_t> bytes(png->data.begin(), png->data.end());
    if (!oskel::decode_png(bytes))
      return fail(ErrorKind::invalid_input, "couldn't read the picture");
    offer.png = std::move(bytes);
    offer.text.reset();
  } else if (const ClipboardFormat* html = first_format(snapshot, kClipboardHtml)) {
    offer.html = decode_utf8_lossy(html->data);
  }
  const bool empty = !offer.text && !offer.html && !offer.png && offer.files.empty();
  return with_clipboard([&](window::SystemClipboard& clipboard) -> Result<void> {
    auto done = empty ? clipboard.clear() : clipboard.write(std::move(offer));
    if (!done) return clipboard_error(done.error());
    return {};
  });
}

Result<void> copy_image_to_clipboard(const std::vector<std::uint8_t>& png) {
  ClipboardSnapshot snapshot;
  snapshot.items.push_back({{kClipboardPng, std::string(png.begin(), png.end())}});
  return clipboard_write_snapshot(snapshot);
}

namespace {

void restore_now(const ClipboardSnapshot& snapshot, std::uint64_t fingerprint) {
  if (snapshot.incomplete) return;
  if (clipboard_text_fingerprint() != fingerprint) return;
  auto written = clipboard_write_snapshot(snapshot);
  if (!written)
    std::fprintf(stderr, "kiv: couldn't put the clipboard back: %s\n",
                 written.error().message.c_str());
}

// The restores that wait for their moment, on one thread. It is stopped and
// joined when the program ends, before the shared clipboard goes: a sleeper
// left detached would wake into a clipboard already torn down. What is
// still waiting then is dropped (the program's copies leave with it).
class RestoreQueue {
 public:
  RestoreQueue() {
    // Made first, the shared clipboard outlives this queue and its thread.
    (void)shared_clipboard();
    m_thread = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
  }
  ~RestoreQueue() {
    m_thread.request_stop();
    m_thread.join();
  }
  RestoreQueue(const RestoreQueue&) = delete;
  RestoreQueue& operator=(const RestoreQueue&) = delete;

  void add(ClipboardSnapshot snapshot, std::uint64_t fingerprint,
           std::chrono::steady_clock::time_point due) {
    {
      std::lock_guard lock(m_mutex);
      m_pending.push_back({std::move(snapshot), fingerprint, due});
    }
    m_wake.notify_one();
  }

 private:
  struct Pending {
    ClipboardSnapshot snapshot;
    std::uint64_t fingerprint = 0;
    std::chrono::steady_clock::time_point due;
  };

  void run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
      if (m_pending.empty()) {
        m_wake.wait(lock, stop, [&] { return !m_pending.empty(); });
        continue;
      }
      const auto due = m_pending.front().due;
      m_wake.wait_until(lock, stop, due, [] { return false; });
      if (stop.stop_requested()) return;
      if (std::chrono::steady_clock::now() < due) continue;
      Pending next = std::move(m_pending.front());
      m_pending.erase(m_pending.begin());
      lock.unlock();
      restore_now(next.snapshot, next.fingerprint);
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::vector<Pending> m_pending;  // in the order asked, each due after the one before
  std::jthread m_thread;
};

}  // namespace

void schedule_clipboard_restore(ClipboardSnapshot snapshot, std::uint64_t fingerprint,
                                std::chrono::milliseconds delay) {
  static RestoreQueue queue;
  queue.add(std::move(snapshot), fingerprint, std::chrono::steady_clock::now() + delay);
}

void restore_clipboard_later(ClipboardSnapshot snapshot, std::uint64_t fingerprint,
                             std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  restore_now(snapshot, fingerprint);
}

}  // namespace kiv::os
