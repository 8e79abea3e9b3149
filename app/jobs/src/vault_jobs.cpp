/*
 * Turns file events under a vault into note listings and looks for the OCR program. The watch
 * callback filters paths and queues a wake-up; the thread lets the burst settle, lists the notes,
 * posts them and wakes the image text job. The channel's life controls the thread: when the watch
 * goes, its callback's sender goes too, and the waiting thread leaves its loop.
 */
#include "app-jobs/vault_jobs.h"

#include <pthread.h>

#include <algorithm>
#include <ostream>
#include <system_error>
#include <thread>

#include "base/utf8.h"

namespace kiv::app {
namespace {

// One burst of events (one note save is several) gives one pass.
constexpr std::chrono::milliseconds kBurstPause{80};

void vault_watch_thread(Receiver<Wake> changes, core::Vault vault, PostListing post,
                        std::optional<Sender<Wake>> image_text) {
  pthread_setname_np(pthread_self(), "kiv-vault-watch");
  while (changes.recv()) {
    std::this_thread::sleep_for(kBurstPause);  // restarted after a signal for the time left
    // Wake-ups up to this point are covered by the listing below. One that comes during the
    // listing stays queued and brings another pass, so a late change is not missed.
    while (changes.try_recv()) {
    }
    if (auto notes = core::vault_list_notes(vault)) post(vault.root, std::move(*notes));
    // Sent even when the listing failed, as that job makes its own.
    if (image_text) image_text->send(Wake{});
  }
}

std::optional<std::filesystem::path> find_tesseract_on_path(std::string_view path_text) {
  std::error_code error;
  while (true) {
    // "/a::/b" tries /a/tesseract, then tesseract in the current folder, then /b/tesseract.
    // Without a colon, npos makes substr take the remainder, and that entry is the last.
    const std::size_t colon = path_text.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(path_text.substr(0, colon)) / "tesseract";
    // With an error code, a folder that is missing or can't be read gives false instead of
    // throwing, and the search goes on.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path_text.remove_prefix(colon + 1);
  }
}

}  // namespace

bool vault_path_relevant(const std::filesystem::path& root, const std::filesystem::path& path) {
  std::filesystem::path relative = path;
  auto r = root.begin(), p = path.begin();
  while (r != root.end() && p != path.end() && *r == *p) ++r, ++p;
  // Only a path that really starts with root is shortened: with root /v, /v/.trash/a.md becomes
  // .trash/a.md. A path outside stays whole and is judged by its own parts.
  if (r == root.end()) {
    relative.clear();
    for (; p != path.end(); ++p) relative /= *p;
  }
  // Only a first component counts, so a .trash folder deeper in the vault is still relevant.
  if (!relative.empty() && *relative.begin() == ".trash") return false;
  const std::string name = relative.filename().native();
  // Kiv names its index and temporary files in UTF-8: any other name is a change.
  if (!is_valid_utf8(name)) return true;
  // The root itself leaves an empty name and so counts as relevant.
  return name != "INDEX.md" && !name.ends_with(".tmp");
}

void on_vault_fs_event(const Sender<Wake>& changes, const std::filesystem::path& root,
                       const files::TreeEvent& event) {
  if (std::ranges::any_of(event.paths,
                          [&](const auto& path) { return vault_path_relevant(root, path); }))
    changes.send(Wake{});
}

std::optional<VaultJobsHandle> start_vault_watch(const core::Vault& vault, PostListing post,
                                                 std::optional<Sender<Wake>> image_text,
                                                 std::ostream& errors) {
  auto [sender, receiver] = make_channel<Wake>();
  // Started before the thread, so early events wait in the channel. No wake-up is queued here, so
  // the first listing comes with the first relevant change.
  auto watch = files::TreeWatch::start(vault.root,
                                       [sender, root = vault.root](const files::TreeEvent& event) {
                                         on_vault_fs_event(sender, root, event);
                                       });
  if (!watch) {
    errors << "kiv: can't watch the vault: " << watch.error().message << "\n";
    return std::nullopt;
  }
  // Only the watch's callback may keep the change channel open.
  { auto dropped = std::move(sender); }
  try {
    std::thread(vault_watch_thread, std::move(receiver), vault, std::move(post),
                std::move(image_text))
        .detach();
  } catch (const std::system_error& e) {
    // The watch is still a local here, so returning also ends it.
    errors << "kiv: can't watch the vault: " << e.what() << "\n";
    return std::nullopt;
  }
  return VaultJobsHandle(std::move(*watch));
}

std::optional<std::filesystem::path> find_ocr_program(const char* path_variable,
                                                      const std::filesystem::path& companion) {
  // A null pointer means PATH is unset. An empty PATH is still searched, as one empty entry.
  if (path_variable)
    if (auto found = find_tesseract_on_path(path_variable)) return found;
  const std::filesystem::path own = companion / "kiv-ocr";
  std::error_code error;
  if (std::filesystem::is_regular_file(own, error)) return own;
  return std::nullopt;
}

}  // namespace kiv::app
