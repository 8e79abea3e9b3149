/*
 * Finds, checks and stores the files attached to notes, under the vault's "attachments" folder.
 * Links are resolved to canonical paths and accepted only for regular files inside that folder.
 * store_attachment takes either an existing attachment or raw bytes and puts it in the note's own
 * subfolder under a fresh name. The two image functions at the end run a note's stored links
 * through the same resolver.
 */
#include "kiv-core/attachments.h"

#include <chrono>

#include "base/utf8.h"
#include "file_io.h"
#include "kiv-core/ids.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

// Compares whole components, so "/v/attachments2" is not under "/v/attachments". Both paths must
// be canonical already, because ".." and symbolic links are not interpreted here. A path equal to
// the folder counts as under it.
bool lies_under(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// Empty when the path does not exist or cannot be resolved; the error_code overload keeps such
// failures from throwing.
std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::canonical(path, error);
  if (error) return std::nullopt;
  return result;
}

std::string current_milliseconds() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A clock set before 1970 gives 0, so the file name built from this does not start with a minus
  // sign.
  return std::to_string(ms > 0 ? ms : 0);
}

}  // namespace

// Accepts the form new_note_id produces. store_attachment uses the id as a folder name, and this
// alphabet leaves out separators and dots.
bool is_note_id(std::string_view id) {
  if (id.size() != 6) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

std::optional<fs::path> resolve_attachment_path(const fs::path& vault, std::string_view link) {
  // A link with a leading slash is taken as an absolute path; any other is relative to the vault.
  fs::path path = link.starts_with('/') ? fs::path(link) : vault / link;
  auto file = canonical_path(path);
  auto attachments = canonical_path(vault / "attachments");
  // The test must follow canonicalisation: "attachments/../x.md" begins with the right folder but
  // resolves outside it, as a symbolic link may.
  if (!file || !attachments || !lies_under(*file, *attachments)) return std::nullopt;
  std::error_code error;
  if (!fs::is_regular_file(*file, error)) return std::nullopt;
  return file;
}

std::optional<std::string> allowed_extension(std::string_view name,
                                             std::span<const std::string_view> extensions) {
  size_t dot = name.rfind('.');
  // A leading dot alone marks a hidden name, not an extension: ".png" gives nothing, while
  // "a.b.PNG" gives ".png".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // Every listed extension is ASCII without "k", so ASCII lower-casing finds
  // exactly the names that full Unicode lower-casing would.
  std::string extension(name.substr(dot));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view allowed : extensions)
    if (extension == allowed) return extension;
  return std::nullopt;
}

std::optional<std::string> store_attachment(const fs::path& vault, std::string_view id,
                                            const AttachmentSource& source, bool audio) {
  if (!is_note_id(id)) return std::nullopt;
  std::span<const std::string_view> extensions =
      audio ? std::span<const std::string_view>(kAudioExtensions) : kImageExtensions;
  fs::path folder = vault / "attachments" / id;
  // The random id keeps apart files stored within the same millisecond.
  std::string stem = current_milliseconds() + "-" + new_note_id();

  fs::path target;
  if (const auto* file = std::get_if<AttachmentFile>(&source)) {
    std::string name = file->path.filename().string();
    if (name.empty()) return std::nullopt;
    auto extension = allowed_extension(name, extensions);
    if (!extension) return std::nullopt;
    auto resolved = resolve_attachment_path(vault, file->path.string());
    // The folder is made only once the source is accepted, so a refused file leaves no empty
    // folder behind.
    if (!resolved || !detail::create_folders(folder)) return std::nullopt;
    target = folder / (stem + *extension);
    auto inbox = canonical_path(vault / "attachments" / "inbox");
    std::error_code error;
    // A file waiting in the inbox is moved; one elsewhere under attachments is copied, so links to
    // it keep working. Without an inbox folder the file is copied.
    if (inbox && lies_under(*resolved, *inbox)) {
      fs::rename(*resolved, target, error);
    } else {
      fs::copy_file(*resolved, target, error);
    }
    if (error) return std::nullopt;
  } else {
    const auto& bytes = std::get<AttachmentBytes>(source);
    if (bytes.bytes.empty() || (audio && bytes.bytes.size() > kMaxAudioBytes)) return std::nullopt;
    // Raw bytes with an unlisted or missing extension get a default one, whereas a file in that
    // case is refused above.
    std::string extension =
        allowed_extension(bytes.name, extensions).value_or(audio ? ".webm" : ".png");
    if (!detail::create_folders(folder)) return std::nullopt;
    target = folder / (stem + extension);
    if (!detail::write_whole_file(target, bytes.bytes)) return std::nullopt;
  }
  return decode_utf8_lossy(target.string());
}

std::optional<std::pair<std::string, fs::path>> note_image_attachment(const fs::path& vault,
                                                                      const NoteRecord& record) {
  if (record.note.images.empty()) return std::nullopt;
  // Only the first image is tried; if it does not resolve, later ones are not looked at.
  auto path = resolve_attachment_path(vault, record.note.images.front());
  if (!path) return std::nullopt;
  return std::pair{record.note.id, std::move(*path)};
}

std::vector<std::pair<std::string, fs::path>> images_without_text(const fs::path& vault,
                                                                  const NoteRecord& record) {
  std::vector<std::pair<std::string, fs::path>> out;
  for (const std::string& image : record.note.images) {
    std::string name = fs::path(image).filename().string();
    if (name.empty() || !is_valid_utf8(name)) continue;
    // Texts are keyed by file name without folders, so the lookup uses the name and not the stored
    // link.
    if (record.note.image_text.contains(name)) continue;
    if (auto resolved = resolve_attachment_path(vault, image)) out.emplace_back(name, *resolved);
  }
  return out;
}

}  // namespace kiv::core
