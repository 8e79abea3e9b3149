#pragma once
// What the vault keeps of one note file between listings.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "files/file_stamp.h"
#include "kiv-core/note.h"

namespace kiv::core {

// A parsed note with its line in INDEX.md (empty for an archived note),
// worked out once per parse.
struct CachedNote {
  NoteRecord record;
  std::string index_line;
};

struct NoteCacheEntry {
  // Identity, size, modification and change time: a same-size rewrite that
  // puts the modification time back (rsync -t, cp -p) still moves the
  // change time, and a file replaced by rename has a new inode.
  files::FileStamp stamp;
  // Empty when the file is not a readable note, so it is not parsed again
  // until it changes.
  std::shared_ptr<const CachedNote> note;
  // This process wrote the file as it is: a whole note, not an outside
  // writer's first part.
  bool written_here = false;

  bool same_file_status(const NoteCacheEntry& other) const { return stamp == other.stamp; }
};

// The note in a file's bytes (invalid UTF-8 read as U+FFFD); an error saying
// why when the bytes are not a readable note.
Result<std::shared_ptr<const CachedNote>> parse_cached_note(std::string_view name,
                                                            const std::string& bytes);

// Fails with a message saying so when a note file's text is too large to
// be listed (see kMaxNoteFileBytes).
Result<void> check_note_size(std::string_view text);

// What a listing got from reading one note file.
struct NoteRead {
  // Empty when the file cannot be read or is not a readable note.
  std::shared_ptr<const CachedNote> note;
  // False when the file changed while it was read: the listing keeps what it
  // had and reads the file again next time.
  bool settled = true;
};

// Reads and parses the note file `name` in the open folder `folder`.
// Called from several threads at once.
using NoteReader = std::function<NoteRead(int folder, const char* name)>;

// List order: pinned notes first, then newest `created` first (byte order of
// the text), then by file name, so the order is the same however the folder
// was read.
bool listed_before(const CachedNote& a, const CachedNote& b);

}  // namespace kiv::core
