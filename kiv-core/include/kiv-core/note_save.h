#pragma once
// Saving a note that other programs may change at the same time: Kiv writes
// a note only over the bytes it last read or wrote.
//
// How an editor uses it:
//   open:  base = read_note_base(vault, file_name); show base->record.body.
//          A `parse` error means the file is not (yet) a whole note (an
//          outside write in progress, or broken front matter): keep what
//          the editor shows and try again later.
//   save:  result = save_note_over(vault, base, edited); then ALWAYS
//          base = result->base. By outcome:
//            saved      the edited note is on disk as given;
//            merged     an outside change was merged in: show result->saved
//                       (its body holds both sides' changes);
//            conflict   the changes overlapped: the note keeps the outside
//                       version (result->saved, show it) and the user's
//                       text is a new note at *result->conflict_copy — tell
//                       the user;
//            unsettled  the file is being written by someone else or is not
//                       a whole note: nothing was written; keep the edit
//                       pending and call again after kNoteSettleTime or so.
//          On an error nothing was written and the edit stays pending; the
//          error's kind says why (see save_note_over).
// Both run file reads and writes: never on the UI thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "files/file_stamp.h"
#include "kiv-core/note.h"
#include "kiv-core/vault.h"

namespace kiv::core {

// SHA-256 of a note file's bytes.
using NoteDigest = std::array<std::uint8_t, 32>;

// What Kiv last read or wrote of one note file: the merge base of the next
// save. A default NoteBase stands for a note Kiv never saw on disk (a new
// one): a save then writes it when no file is there, and merges against an
// empty note when one is.
struct NoteBase {
  files::FileStamp stamp;
  NoteDigest digest{};
  std::string file_text;  // the file's bytes
  NoteRecord record;      // file_text parsed
  bool operator==(const NoteBase&) const = default;
};

// A file changed less than this long ago is taken for a write in progress:
// a save that would merge into it waits (`unsettled`).
inline constexpr std::chrono::milliseconds kNoteSettleTime{500};

enum class NoteSaveOutcome { saved, merged, conflict, unsettled };

struct NoteSaveResult {
  NoteSaveOutcome outcome = NoteSaveOutcome::saved;
  // The note as it now is on disk (for `unsettled`: the edited record,
  // unwritten).
  NoteRecord saved;
  // The base for the next save (for `unsettled`: the one given).
  NoteBase base;
  // With `conflict`: where the user's whole note went, beside the note.
  std::optional<std::filesystem::path> conflict_copy;
};

// Reads the note file `file_name` of the vault as one settled version: the
// file's stamp must not change while it is read, and its text must be a
// whole note. A symbolic link is read through when it leads to a file inside
// the vault. Errors: `not_found` (no such file), `permission` (may not be
// read), `invalid_input` (not a note file name, not a regular file, a link
// leading outside the vault, larger than kMaxNoteFileBytes), `parse` (not
// yet a whole note: it changed while read, its front matter is broken or was
// opened and never closed; try again later), `io`.
Result<NoteBase> read_note_base(const Vault& vault, std::string_view file_name);

// As read_note_base, for a base to show or to write over: a file that
// another program changed less than kNoteSettleTime ago is taken for a
// write still under way and is `parse` too ("the note is still being
// written"). A program that writes in place in several parts leaves a whole
// looking note after the first part; shown, the rest of it would arrive
// under the user's caret, and written over, the rest would go into the
// replaced file. Kiv's own last write reads at once.
Result<NoteBase> read_settled_note_base(const Vault& vault, std::string_view file_name);

// Writes `edited` (its file_name names the note) over the file only when the
// file still holds `base`'s bytes; otherwise merges or keeps both, as the
// comment at the top says. The note file's permission bits are kept; a link
// inside the vault is written through (the link stays). A missing note file
// is written anew. INDEX.md is rewritten after a write (its failure is
// reported on standard error: the note is safe). Errors, nothing written:
//   permission     the note (or its folder) is read-only or not ours to write
//   not_found      the vault folder is gone (deleted, renamed, unmounted)
//   invalid_input  the file name does not carry the note's id, the note is
//                  too large, or the name is a link leading outside the vault
//   io             the disk is full (the message says so) or another write
//                  failure
Result<NoteSaveResult> save_note_over(const Vault& vault, const NoteBase& base,
                                      const NoteRecord& edited);

// Writes the whole of `edited` as a note of its own beside its note (a
// fresh id, so the listing shows it; never over a file), for an editor that
// must keep the user's text when the note itself cannot take it (a save that
// stays `unsettled`, a note that became read-only). Gives the copy's path.
Result<std::filesystem::path> write_note_conflict_copy(const Vault& vault,
                                                       const NoteRecord& edited);

}  // namespace kiv::core
