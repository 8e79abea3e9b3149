#pragma once
// A note on disk: YAML front matter between two "---" lines, then Markdown.
// The reader is lenient (hand-edited files, wrong types, unknown keys kept);
// the writer is canonical (one fixed key order and quoting).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "yaml/node.h"

namespace kiv::core {

// The front matter of one note, fields in the order the writer emits them.
struct Note {
  bool archived = false;
  std::vector<std::string> audio;  // stored recordings, as path texts
  std::string created;             // "2026-03-14T09:26:53.589Z"
  bool done = false;
  std::string due;  // reminder time; empty for none
  std::string id;   // six characters of 0-9 a-z; the file name is authoritative
  std::vector<std::string> images;
  std::map<std::string, std::string> image_text;  // image file name → text read from it
  bool pin = false;
  std::string reminded;  // the `due` value already shown
  std::string section;
  std::string source;  // "note", "voice", ...
  std::vector<std::string> suggested_tags;
  std::string url;
  std::string page;
  std::vector<std::string> tags;
  std::string transcript;
  std::string updated;
  // Every key this version does not know, with its value kept whole, written
  // after the known keys in byte order of the key.
  std::map<std::string, yaml::Node> extra;

  bool operator==(const Note&) const = default;
};

struct NoteRecord {
  std::string file_name;  // inside the vault folder, no folder part
  Note note;
  std::string body;  // Markdown

  bool operator==(const NoteRecord&) const = default;
};

// The id of a note file name "YYYY-MM-DD-<id>.md" (exactly 20 bytes, digits
// for the date, id of 0-9 a-z); nothing for any other name.
std::optional<std::string> note_id_from_file_name(std::string_view file_name);

// Reads a note file whose bytes were already decoded as UTF-8. An error saying
// why when the name is not a note file name or the front matter is unreadable (a
// syntax error, a duplicate key at any depth, no document or more than one);
// values of the wrong type read as defaults and never make a note unreadable.
Result<NoteRecord> parse_note_file(std::string_view file_name, std::string_view content);

// The complete text of a note file. Reading it back gives the same record
// when the body does not begin with a line break. An `extra` key that is
// also a known key is not written (the known field wins), so the file stays
// readable whatever the record holds.
std::string note_file_text(const NoteRecord& record);

}  // namespace kiv::core
