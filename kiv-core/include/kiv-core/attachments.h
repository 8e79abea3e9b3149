#pragma once
// Image and audio files of notes, under <vault>/attachments/<id>/.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kiv-core/note.h"

namespace kiv::core {

inline constexpr std::string_view kImageExtensions[] = {".bmp", ".gif", ".heic", ".jpeg", ".jpg",
                                                        ".png", ".tif", ".tiff", ".webp"};
inline constexpr std::string_view kAudioExtensions[] = {".m4a", ".mp3", ".mp4",
                                                        ".ogg", ".wav", ".webm"};
inline constexpr std::size_t kMaxAudioBytes = 8'388'608;

// A file already inside the vault's attachments folder (usually the inbox).
struct AttachmentFile {
  std::filesystem::path path;
};
// Bytes to store; only the extension of `name` is used.
struct AttachmentBytes {
  std::string name;
  std::string bytes;
};
using AttachmentSource = std::variant<AttachmentFile, AttachmentBytes>;

bool is_note_id(std::string_view id);

// The canonical path of a file a note links to, only when it is a regular
// file inside the vault's attachments folder (symbolic links resolved).
std::optional<std::filesystem::path> resolve_attachment_path(const std::filesystem::path& vault,
                                                             std::string_view link);

// The lower-cased extension of `name` (dot included) when it is in the list.
std::optional<std::string> allowed_extension(std::string_view name,
                                             std::span<const std::string_view> extensions);

// Stores one file as attachments/<id>/<ms>-<rand><ext> and returns its path
// text; nothing when the source is refused or the file system fails.
// Inbox files are moved, other files inside attachments copied, bytes
// written; audio over kMaxAudioBytes is refused.
std::optional<std::string> store_attachment(const std::filesystem::path& vault, std::string_view id,
                                            const AttachmentSource& source, bool audio);

// (file name, canonical path) of the note's images that have no image_text
// yet and resolve into the attachments folder, in the note's order.
std::vector<std::pair<std::string, std::filesystem::path>> images_without_text(
    const std::filesystem::path& vault, const NoteRecord& record);

// The note's id and the canonical path of its first image, when that image
// resolves into the attachments folder; later images are never tried.
std::optional<std::pair<std::string, std::filesystem::path>> note_image_attachment(
    const std::filesystem::path& vault, const NoteRecord& record);

}  // namespace kiv::core
