/*
 * Turns a note record into the text of its file: a YAML block between two "---" lines, then the
 * body. The block is built as one mapping node with its keys in a fixed order, the note's extra
 * keys last, and is serialised in one go. Nothing is saved here; the caller gets the text.
 */
#include "kiv-core/note.h"
#include "yaml/write.h"

namespace kiv::core {
namespace {

using yaml::Node;

// Has to list each key that note_file_text adds by name: one missing here would be written twice
// when `extra` holds it too.
constexpr std::string_view kKnownKeys[] = {
    "archived",       "audio",      "created", "done",     "due",        "id",
    "images",         "image_text", "pin",     "reminded", "section",    "source",
    "suggested_tags", "url",        "page",    "tags",     "transcript", "updated"};

bool is_known_key(std::string_view key) {
  for (std::string_view known : kKnownKeys)
    if (key == known) return true;
  return false;
}

Node text_list(const std::vector<std::string>& texts) {
  Node list = Node::sequence();
  list.items.reserve(texts.size());
  for (const std::string& text : texts) list.items.push_back(Node::string(text));
  return list;
}

}  // namespace

std::string note_file_text(const NoteRecord& record) {
  const Note& note = record.note;
  Node root = Node::mapping();
  auto& entries = root.entries;
  entries.reserve(20 + note.extra.size());
  auto add = [&](std::string_view key, Node value) {
    entries.push_back({Node::string(std::string(key)), std::move(value)});
  };
  auto add_text_if_set = [&](std::string_view key, const std::string& text) {
    if (!text.empty()) add(key, Node::string(text));
  };

  add("archived", Node::boolean(note.archived));
  if (!note.audio.empty()) add("audio", text_list(note.audio));
  add("created", Node::string(note.created));
  add("done", Node::boolean(note.done));
  add_text_if_set("due", note.due);
  add("id", Node::string(note.id));
  // The image and tag lists are written even when empty, unlike audio and suggested tags, which
  // are then left out.
  add("images", text_list(note.images));
  if (!note.image_text.empty()) {
    Node map = Node::mapping();
    for (const auto& [name, text] : note.image_text)
      map.entries.push_back({Node::string(name), Node::string(text)});
    add("image_text", std::move(map));
  }
  add("pin", Node::boolean(note.pin));
  add_text_if_set("reminded", note.reminded);
  add("section", Node::string(note.section));
  add("source", Node::string(note.source));
  if (!note.suggested_tags.empty()) add("suggested_tags", text_list(note.suggested_tags));
  add_text_if_set("url", note.url);
  add_text_if_set("page", note.page);
  add("tags", text_list(note.tags));
  add_text_if_set("transcript", note.transcript);
  add("updated", Node::string(note.updated));
  // A known key in `extra` is dropped even when its own field was empty and skipped above.
  for (const auto& [key, value] : note.extra)
    if (!is_known_key(key)) add(key, value);

  std::string_view body = record.body;
  // Leading line breaks go, so "\n\nHi" puts "Hi" directly under the closing marker. A body of
  // nothing but line breaks gives npos, which has to become the full size, as remove_prefix may
  // not go past the end.
  size_t start = body.find_first_not_of('\n');
  body.remove_prefix(start == std::string_view::npos ? body.size() : start);

  std::string text = "---\n";
  text += yaml::write_block(root);
  text += "---\n";
  text += body;
  text += '\n';
  return text;
}

}  // namespace kiv::core
