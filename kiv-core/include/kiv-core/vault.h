#pragma once
// The vault: the folder of note files, with attachments/, .trash/, and the
// generated INDEX.md and SKILL.md. Other programs edit it at the same time,
// so every read checks files by size and modification time and every write
// replaces a whole file atomically.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "kiv-core/attachments.h"
#include "kiv-core/note.h"
#include "yaml/node.h"

namespace kiv::core {

inline constexpr std::string_view kIndexHeader =
    "# Kiv index\n\nGenerated. Agents: prefer this list, then open the `.md` file.\n\n";

// Note files past this size are not listed (a listing reads every note
// whole), and the vault refuses to write one, so no saved note drops out.
inline constexpr std::uint64_t kMaxNoteFileBytes = 32ull << 20;

class NoteCache;  // parse cache, current listing and remembered INDEX.md

// A listed note. Listings share the cached records instead of copying them
// (a vault of thousands of notes is listed many times a second); copy the
// record to change it.
using NoteRef = std::shared_ptr<const NoteRecord>;

// Copies share one parse cache, which lives as long as the last copy.
struct Vault {
  std::filesystem::path root;
  std::shared_ptr<NoteCache> cache;
};

struct NewNote {
  std::string body;
  std::string source;
  std::string section;
  std::string url;
  std::string page;
  std::string due;
  std::string transcript;
  std::vector<std::string> tags;
  bool pin = false;
  std::vector<AttachmentSource> images;
  std::vector<std::optional<std::size_t>> image_offsets;  // byte offsets in body, by image
  std::vector<AttachmentSource> audio;
  std::optional<yaml::Node> cost;
};

// Who sweeps the stale temporary files writes cut short leave in the vault
// folder: reading a folder of thousands of notes takes milliseconds, which
// a program starting its window spends on another thread.
enum class TempFileSweep { at_open, by_caller };

// Creates attachments/, sweeps stale temp files (unless left to the
// caller), writes SKILL.md when needed and INDEX.md when missing.
Result<Vault> open_vault(const std::filesystem::path& root,
                         TempFileSweep sweep = TempFileSweep::at_open);

// Every readable note, pinned first, then newest `created` first, then by
// file name (the same order however the folder happens to be read). A file
// is parsed only when its size or time changed. Where the folder can be
// watched, a listing re-examines only the entries changed since the last
// one; on network and FUSE file systems it costs one status call per file.
// Sees every change made to the folder before the call, by anyone.
Result<std::vector<NoteRef>> vault_list_notes(const Vault& vault);

// The listing's order: pinned first, then newest `created`, then file name.
bool listed_before(const NoteRecord& a, const NoteRecord& b);

// By id, file name, file name without ".md", or an id prefix of 1-5
// characters that only one note has. Fails with "no kiv <reference>".
Result<NoteRecord> find_note(const Vault& vault, std::string_view reference);

// Reserves a fresh id (its attachment folder holds it), stores the media,
// links the images into the body and saves the note. When the note file was
// written but INDEX.md was not, the note is returned all the same: failing
// would invite a retry that duplicates it, and the next save rewrites the
// index.
Result<NoteRecord> create_note(const Vault& vault, const NewNote& note);

// create_note in two steps, so that a new note can be listed before its
// file is written: the record it will have (a fresh id, now's time; its
// media not yet stored), made without touching the disk ...
NoteRecord new_note_record(const NewNote& note);
// ... and the writing of it, which holds the record's id (or a fresh one
// when another note took it meanwhile), stores the media and links the
// images, as create_note does. Gives the note as written.
Result<NoteRecord> write_new_note(const Vault& vault, const NewNote& note, NoteRecord record);

// Refuses a record whose file name does not carry its id ("filename does not
// match id"), writes the note file atomically, then rewrites INDEX.md.
Result<void> save_note(const Vault& vault, const NoteRecord& record);

// Sets `updated` to now in the caller's record, then save_note.
Result<void> touch_and_save_note(const Vault& vault, NoteRecord& record);

// Rebuilds INDEX.md, touching the file only when its bytes change. Once the
// index is written in the background, asks for that and succeeds at once.
Result<void> write_index(const Vault& vault);

// From now on INDEX.md is written on a thread of the vault's own: saves no
// longer wait for it, and a burst of them costs one write. Also brings an
// index left stale (a crash after a note's write) up to date. Every copy of
// the vault shares the thread; the last copy to go writes what is still
// asked for, and a program about to end calls flush_index.
void write_index_in_background(const Vault& vault);

// Waits until INDEX.md holds every change asked for before the call (at
// once when the index is not written in the background); gives the last
// write's outcome.
Result<void> flush_index(const Vault& vault);

}  // namespace kiv::core
