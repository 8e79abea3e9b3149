#pragma once
// Whole operations on one note by id, each working from a fresh listing so
// that it sees other programs' edits. They run one at a time per vault (an
// in-process lock), so two of them never save over each other's changes.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "kiv-core/vault.h"

namespace kiv::core {

inline constexpr std::size_t kMaxImageTextChars = 4000;

// Stores the images for the note `find_note` finds and appends them; nothing
// is written when none could be stored.
Result<NoteRecord> add_images_to_note(const Vault& vault, std::string_view reference,
                                      const std::vector<AttachmentSource>& images);

// Marks a due reminder as shown (reminded = due); nothing when there is
// nothing to mark (not due yet, done, archived, already marked, unknown id).
Result<std::optional<NoteRecord>> mark_reminded(const Vault& vault, std::string_view id,
                                                std::chrono::system_clock::time_point now);

// Stores cleaned text (one line, at most kMaxImageTextChars characters) for
// the note's images, dropping text of images the note no longer has.
Result<void> set_image_text(const Vault& vault, std::string_view id,
                            const std::vector<std::pair<std::string, std::string>>& texts);

// Replaces the suggested tags, leaving out those the note already has
// (compared lower-cased).
Result<void> set_suggested_tags(const Vault& vault, std::string_view id,
                                const std::vector<std::string>& suggestions);

// Creates one note from the listed notes with these ids (media copied) and
// archives them; nothing when fewer than two ids match.
Result<std::optional<NoteRecord>> merge_notes(const Vault& vault,
                                              const std::vector<std::string>& ids,
                                              const std::optional<std::string>& section);

Result<NoteRecord> create_text_note(const Vault& vault, std::string body, std::string source);

}  // namespace kiv::core
