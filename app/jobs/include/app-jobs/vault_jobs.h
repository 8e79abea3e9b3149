#pragma once
// Watching the open vault: a recursive file watch whose relevant events wake
// the "kiv-vault-watch" thread, which waits 80 ms for the rest of the burst,
// lists the notes once and posts the list to the UI thread. Dropping the
// handle stops the watch; the thread then ends by itself.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "files/tree_watch.h"
#include "kiv-core/vault.h"

namespace kiv::app {

struct Wake {};

// Whether a changed path matters to the note list: not under .trash/, not
// INDEX.md and not a "*.tmp" file (compared byte for byte).
bool vault_path_relevant(const std::filesystem::path& root, const std::filesystem::path& path);

// The watch callback: one wake-up on `changes` for an event with at least
// one relevant path, none otherwise.
void on_vault_fs_event(const Sender<Wake>& changes, const std::filesystem::path& root,
                       const files::TreeEvent& event);

// Posts a fresh listing of the vault at `root` to the UI thread, which
// drops it when another vault is open by then.
using PostListing = std::function<void(std::filesystem::path root, std::vector<core::NoteRef>)>;

class VaultJobsHandle {
 public:
  explicit VaultJobsHandle(std::unique_ptr<files::TreeWatch> watch) : m_watch(std::move(watch)) {}

 private:
  std::unique_ptr<files::TreeWatch> m_watch;
};

// The watch and its thread. `image_text` (when given) gets one wake-up after
// every pass. Fails with "kiv: can't watch the vault: …" on `errors`.
std::optional<VaultJobsHandle> start_vault_watch(const core::Vault& vault, PostListing post,
                                                 std::optional<Sender<Wake>> image_text,
                                                 std::ostream& errors);

// The OCR program: the first PATH entry (split at every ':'; an empty entry
// is the current folder) holding a regular file "tesseract", links
// followed; else (PATH unset, or none there) "kiv-ocr" in the companion
// folder when that is a regular file.
std::optional<std::filesystem::path> find_ocr_program(const char* path_variable,
                                                      const std::filesystem::path& companion);

}  // namespace kiv::app
