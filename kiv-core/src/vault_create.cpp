/*
 * Turns the input for a new note into a file in the vault. The record is first built in memory
 * with a proposed id; that id, or a fresh one if it is taken, is then held on disk by its
 * attachment folder. Attachments go into that folder, links to them go into the body, and only
 * then is the text made and written in one atomic step, since it has to carry the final id and the
 * stored paths. The note cache and INDEX.md follow the write. Plain creation and the copying of an
 * edited note share this path and differ in the record and the file mode they bring.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "base/system_error.h"
#include "base/utf8.h"
#include "cached_note.h"
#include "file_io.h"
#include "files/atomic_write.h"
#include "kiv-core/ids.h"
#include "kiv-core/vault.h"
#include "note_cache.h"
#include "note_copy.h"

namespace kiv::core {
namespace fs = std::filesystem;
namespace {

// Finds an id no note, trashed note or attachment folder uses, `wanted`
// first, and holds it by creating its attachment folder.
Result<std::string> reserve_id(const fs::path& root, std::string wanted) {
  // Only a taken id goes round again; any other failure returns.
  for (;;) {
    // The exchange empties `wanted`, so a second pass draws a new id instead of trying the taken
    // one for ever.
    std::string id = wanted.empty() ? new_note_id() : std::exchange(wanted, {});
    struct stat status;
    if (::stat((root / ".trash" / id).c_str(), &status) == 0) continue;
    bool taken = false;
    std::error_code error;
    fs::directory_iterator entries(root, error);
    if (error) return std::unexpected(system_error(error.value()));
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      if (error) return std::unexpected(system_error(error.value()));
      std::string name = entries->path().filename().string();
      // The name check comes first, so a file name that is not UTF-8 is never parsed for an id.
      if (is_valid_utf8(name) && note_id_from_file_name(name) == id) taken = true;
    }
    if (taken) continue;
    KIV_TRY(detail::create_folders(root / "attachments"));
    // mkdir is the step that decides: if someone else took the id after the checks above, it fails
    // with EEXIST and the loop tries another.
    if (::mkdir((root / "attachments" / id).c_str(), 0777) == 0) return id;
    if (errno != EEXIST) return std::unexpected(system_error(errno));
  }
}

// Keeps the first of equal tags, in input order, and drops empty ones: b, a, b gives b, a. Case
// counts, so "Work" and "work" both stay.
std::vector<std::string> unique_tags(const std::vector<std::string>& tags) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& tag : tags)
    if (!tag.empty() && seen.insert(tag).second) out.push_back(tag);
  return out;
}

// Makes a stored path relative to the vault and fit for a Markdown link: with the root /v,
// "/v/attachments/x/a b.png" becomes "attachments/x/a%20b.png". A path outside the root keeps its
// full length.
std::string link_path(const fs::path& root, const std::string& stored) {
  std::string root_text = decode_utf8_lossy(root.string());
  // Without the slash, the root /v would also match /v2/a.png.
  if (!root_text.ends_with('/')) root_text += '/';
  std::string path = stored.starts_with(root_text) ? stored.substr(root_text.size()) : stored;
  std::string out;
  for (char c : path) {
    if (c == '\\')
      out += '/';
    else if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

// Puts the link on a line of its own below the line that holds the byte `offset`; offset 0 puts it
// above the whole body. In "ab\ncd", offset 1 finds the line end at 2 and gives "ab", the link,
// "cd".
void insert_link(std::string& body, std::size_t offset, const std::string& link) {
  // An offset past the end means the end. UTF-8 continuation bytes look like 10xxxxxx, so the loop
  // moves on to the start of the next character.
  offset = std::min(offset, body.size());
  while (offset < body.size() && (static_cast<unsigned char>(body[offset]) & 0xC0) == 0x80)
    ++offset;
  if (offset == 0) {
    body.insert(0, link + "\n");
    return;
  }
  std::size_t end = body.find('\n', offset);
  if (end == std::string::npos) end = body.size();
  // On an empty line the link fills that line, so no further line break goes before it.
  std::string piece = (end > 0 && body[end - 1] == '\n' ? "" : "\n") + link;
  body.insert(end, piece);
}

// A new note's file: its day of creation and its id.
std::string new_note_file_name(std::string_view created, std::string_view id) {
  return std::string(created.substr(0, 10)) + "-" + std::string(id) + ".md";
}

}  // namespace

// Touches no disk: the id is only a proposal until reserve_id holds it, and images and audio are
// added when the note is written.
NoteRecord new_note_record(const NewNote& input) {
  NoteRecord record;
  Note& note = record.note;
  // Read once, so a new note has exactly equal `created` and `updated`.
  const std::string created = now_timestamp();
  note.id = new_note_id();
  note.pin = input.pin;
  note.created = created;
  note.updated = created;
  note.source = input.source;
  note.section = input.section;
  note.url = input.url;
  note.page = input.page;
  note.due = input.due;
  note.transcript = input.transcript;
  note.tags = unique_tags(input.tags);
  if (input.cost) note.extra["cost"] = *input.cost;
  record.body = input.body;
  record.file_name = new_note_file_name(created, note.id);
  return record;
}

Result<NoteRecord> create_note(const Vault& vault, const NewNote& input) {
  return write_new_note(vault, input, new_note_record(input));
}

namespace {

// `mode`: the new file's permission bits; none gives a new note's usual ones.
Result<NoteRecord> write_new_note_file(const Vault& vault, const NewNote& input, NoteRecord record,
                                       std::optional<mode_t> mode) {
  const fs::path& root = vault.root;
  Note& note = record.note;
  const std::string id = KIV_TRY(reserve_id(root, note.id));
  // The file name contains the id, so both change together.
  if (id != note.id) {
    note.id = id;
    record.file_name = new_note_file_name(note.created, id);
  }

  // Links wait until all images are stored, because each insertion shifts the text behind it.
  std::vector<std::pair<std::size_t, std::string>> links;
  for (std::size_t i = 0; i < input.images.size(); ++i) {
    // An image that cannot be stored is left out; the note is still created.
    auto stored = store_attachment(root, id, input.images[i], false);
    if (!stored) continue;
    note.images.push_back(*stored);
    // The offsets may be fewer than the images. An image without one is listed in the note but
    // gets no link in the body.
    if (i < input.image_offsets.size() && input.image_offsets[i])
      links.emplace_back(*input.image_offsets[i], *stored);
  }
  // Stable, so images with the same offset keep their input order.
  std::stable_sort(links.begin(), links.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // From the back, so the smaller offsets still fit the unchanged text before them. With A and B
  // both at offset 5 of "hello", B goes in first and A then lands above it.
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    insert_link(record.body, it->first, "![](" + link_path(root, it->second) + ")");
  for (const AttachmentSource& source : input.audio)
    if (auto stored = store_attachment(root, id, source, true)) note.audio.push_back(*stored);

  const std::string text = note_file_text(record);
  Result<void> written = check_note_size(text);
  if (written) {
    auto stamped = mode ? files::write_file_atomic_with_mode(root / record.file_name, text, *mode)
                        : files::write_file_atomic_stamped(root / record.file_name, text);
    if (!stamped) written = std::unexpected(std::move(stamped).error());
    // Opened at once, it is a whole note however recent.
    else if (vault.cache)
      remember_written_note(*vault.cache, record.file_name, *stamped, text);
  }
  if (written) {
    // The note exists now; reporting the index failure as a failed create
    // would invite a retry that duplicates it. The next save rewrites INDEX.md.
    if (auto index = write_index(vault); !index)
      std::fprintf(stderr, "kiv: INDEX.md not rewritten: %s\n", index.error().message.c_str());
  }
  // A note without attachments gives its folder back; from now on its file name keeps the id
  // taken.
  std::error_code ignored;
  fs::remove(root / "attachments" / id, ignored);  // only removes it when empty
  if (!written) return std::unexpected(written.error());
  return record;
}

}  // namespace

// Takes only the attachments and their offsets from `input`; text and fields come from `record`,
// whose id is tried first.
Result<NoteRecord> write_new_note(const Vault& vault, const NewNote& input, NoteRecord record) {
  return write_new_note_file(vault, input, std::move(record), std::nullopt);
}

// Writes `edited` as a separate note under a new id and returns its path. The empty NewNote means
// no attachments are stored again; the record keeps the lists it has.
Result<fs::path> detail::write_note_copy(const Vault& vault, NoteRecord edited,
                                         const fs::path& original) {
  std::optional<mode_t> mode;
  struct stat status;
  // Keeps the original's permission bits but lets the owner write: 0440 becomes 0640. If the
  // original is gone or no regular file, the mode stays unset.
  if (::stat(original.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    mode = (status.st_mode & 0777) | S_IWUSR;
  // An empty id makes reserve_id draw one, which also forces a new file name from the note's
  // `created`.
  edited.note.id.clear();
  const NoteRecord written =
      KIV_TRY(write_new_note_file(vault, NewNote{}, std::move(edited), mode));
  return vault.root / written.file_name;
}

}  // namespace kiv::core
