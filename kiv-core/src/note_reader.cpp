/*
 * Turns the content of a note file into a NoteRecord. parse_note_file takes the id from the file
 * name, splits the text into front matter and body, parses the front matter as one YAML document
 * and hands each entry to read_entry, which fills the matching field or keeps the value in extra.
 * A value of an unexpected type reads as empty or false instead of failing the note.
 */
#include <utility>

#include "kiv-core/note.h"
#include "yaml/parse.h"
#include "yaml/resolve.h"

namespace kiv::core {
namespace {

using yaml::Node;
using yaml::ValueType;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Both views point into the text that was split, which must outlive them. No front matter
// (nullopt) differs from front matter that is there but empty.
struct Split {
  std::optional<std::string_view> front_matter;
  std::string_view body;
};

// Finds the front matter between the opening "---" line and the first line
// that begins with "---". Without both lines, the whole text is the body.
Split split_front_matter(std::string_view text) {
  Split split{std::nullopt, text};
  if (text.size() <= 4) return split;
  size_t opening = text.starts_with("---\n") ? 4 : text.starts_with("---\r\n") ? 5 : 0;
  if (opening == 0) return split;
  std::string_view rest = text.substr(opening);
  // The closing line follows the opening one at once: the front matter is empty, and the line
  // break left at the start of the body is stripped by parse_note_file.
  if (rest.starts_with("---")) return {std::string_view(), rest.substr(3)};
  // Finds the line break before the closing line. For "---\na: 1\n---\nHi", rest starts at "a: 1",
  // k is 4, the front matter is "a: 1\n" and the body, after four characters and one line break
  // are skipped, is "Hi".
  size_t k = rest.find("\n---");
  if (k == std::string_view::npos) return split;
  std::string_view body = rest.substr(k + 4);
  if (body.starts_with("\r\n")) {
    body.remove_prefix(2);
  } else if (body.starts_with("\n")) {
    body.remove_prefix(1);
  }
  return {rest.substr(0, k + 1), body};
}

bool only_white_space(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

// A key that does not resolve to a string gives nothing, and both callers then skip its entry.
std::optional<std::string> key_text(const Node& key) {
  if (yaml::untagged_type(key) != ValueType::string) return std::nullopt;
  return key.text;
}

bool boolean_of(const Node& value) {
  return yaml::value_type(value) == ValueType::boolean && yaml::boolean_value(value.text);
}

// A value of another type is dropped, not converted; scalar_text_of is the variant that converts.
std::string string_of(const Node& value) {
  return yaml::untagged_type(value) == ValueType::string ? value.text : std::string();
}

// Strings, booleans and numbers as text; anything else as empty text.
std::string scalar_text_of(const Node& value) {
  switch (yaml::value_type(value)) {
    case ValueType::string:
      return value.text;
    case ValueType::boolean:
      return yaml::boolean_value(value.text) ? "true" : "false";
    case ValueType::integer:
    case ValueType::floating:
      return yaml::number_text(value.text);
    default:
      return {};
  }
}

// A lone scalar counts as a list of one, so "tags: work" gives one tag. Items without text, nested
// lists among them, are left out.
std::vector<std::string> list_of(const Node& value) {
  std::vector<std::string> out;
  auto add = [&](const Node& item) {
    std::string text = scalar_text_of(item);
    if (!text.empty()) out.push_back(std::move(text));
  };
  if (yaml::value_type(value) == ValueType::sequence) {
    for (const Node& item : value.items) add(item);
  } else if (value.is_scalar()) {
    add(value);
  }
  return out;
}

std::map<std::string, std::string> text_map_of(const Node& value) {
  std::map<std::string, std::string> out;
  if (yaml::value_type(value) != ValueType::mapping) return out;
  for (const yaml::MapEntry& entry : value.entries) {
    if (auto key = key_text(entry.key)) out[*key] = scalar_text_of(entry.value);
  }
  return out;
}

// The id entry is ignored because the file name decides the id. An unknown key keeps its whole
// node, so the entry is not lost.
void read_entry(Note& note, const std::string& key, Node&& value) {
  if (key == "archived")
    note.archived = boolean_of(value);
  else if (key == "done")
    note.done = boolean_of(value);
  else if (key == "pin")
    note.pin = boolean_of(value);
  else if (key == "created")
    note.created = string_of(value);
  else if (key == "updated")
    note.updated = string_of(value);
  else if (key == "due")
    note.due = string_of(value);
  else if (key == "reminded")
    note.reminded = string_of(value);
  else if (key == "url")
    note.url = string_of(value);
  else if (key == "page")
    note.page = string_of(value);
  else if (key == "source")
    note.source = string_of(value);
  else if (key == "transcript")
    note.transcript = string_of(value);
  else if (key == "section")
    note.section = scalar_text_of(value);
  else if (key == "tags")
    note.tags = list_of(value);
  else if (key == "images")
    note.images = list_of(value);
  else if (key == "audio")
    note.audio = list_of(value);
  else if (key == "suggested_tags")
    note.suggested_tags = list_of(value);
  else if (key == "image_text")
    note.image_text = text_map_of(value);
  else if (key != "id")
    note.extra[key] = std::move(value);
}

}  // namespace

Result<NoteRecord> parse_note_file(std::string_view file_name, std::string_view content) {
  std::optional<std::string> id = note_id_from_file_name(file_name);
  if (!id) return fail(ErrorKind::invalid_input, "not a note file name");
  // Left in place, the mark would stand before the opening "---" and the front matter would be
  // taken for body.
  if (content.size() > 2 && content.starts_with(kByteOrderMark)) content.remove_prefix(3);

  NoteRecord record;
  record.file_name = file_name;
  Split split = split_front_matter(content);
  // Blank front matter means a note without fields; it skips the parser, so the document count
  // below cannot reject it.
  if (split.front_matter && !only_white_space(*split.front_matter)) {
    auto documents = yaml::parse_documents(*split.front_matter);
    if (!documents) return fail(ErrorKind::parse, "front matter: " + documents.error().message);
    if (documents->size() != 1)
      return fail(ErrorKind::parse, documents->empty()
                                        ? "front matter: no YAML document"
                                        : "front matter: more than one YAML document");
    Node& root = (*documents)[0];
    // A root of another type, such as a bare string, is passed over without an error, and the
    // fields keep their defaults.
    if (yaml::value_type(root) == ValueType::mapping) {
      for (yaml::MapEntry& entry : root.entries) {
        if (auto key = key_text(entry.key)) read_entry(record.note, *key, std::move(entry.value));
      }
    }
  }
  record.note.id = std::move(*id);
  if (record.note.updated.empty()) record.note.updated = record.note.created;

  std::string_view body = split.body;
  // Leading line breaks all go, but only one at the end does: "\n\nHi\n\n" becomes "Hi\n".
  size_t start = body.find_first_not_of("\r\n");
  body.remove_prefix(start == std::string_view::npos ? body.size() : start);
  if (body.ends_with('\n')) body.remove_suffix(1);
  record.body = body;
  return record;
}

}  // namespace kiv::core
