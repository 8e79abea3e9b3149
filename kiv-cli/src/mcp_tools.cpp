/*
 * Holds the table of tools and turns their JSON arguments into calls on the note commands. A call
 * looks up its tool with find_mcp_tool, passes argument_problem, and then runs the tool's
 * function. That order matters, because the functions read their arguments without reporting wrong
 * types. Results go back as JSON: an array of summaries, one summary, or for read_note a summary
 * with the body and further fields. The table is constant once built, and the notes are reached
 * through the vault given to each call.
 */
#include "mcp_tools.h"

#include <chrono>
#include <vector>

#include "kiv-cli/note_commands.h"
#include "kiv-core/format.h"
#include "kiv-core/reminder_when.h"

namespace kiv::cli {
namespace {

using json::Json;

// One argument of a tool, from which schema() writes one member. An entry that leaves out the last
// field is optional.
struct Property {
  std::string_view name;
  std::string_view type;  // "string", "boolean", or "array" (of strings)
  std::string_view description;
  bool required = false;
};

// Builds the JSON Schema object that clients are shown and argument_problem reads. Each member
// gets a "type", which that check relies on.
Json schema(std::initializer_list<Property> properties) {
  Json members = Json::object();
  Json required = Json::array();
  for (const Property& property : properties) {
    Json member = Json::object();
    member["type"] = std::string(property.type);
    // The doubled braces make an object, {"type": "string"}, and not an array of two strings.
    if (property.type == "array") member["items"] = Json{{"type", "string"}};
    member["description"] = std::string(property.description);
    members[std::string(property.name)] = std::move(member);
    if (property.required) required.push_back(std::string(property.name));
  }
  Json out = Json::object();
  out["type"] = "object";
  out["properties"] = std::move(members);
  // Left out when nothing is required, as for list_notes, so readers of a schema must allow for
  // its absence.
  if (!required.empty()) out["required"] = std::move(required);
  return out;
}

// Shared by the tools that act on one existing note. Being required, it is present as a string by
// the time they run, though it may be empty.
constexpr Property kId{"id", "string", "The note's id (or its file name, or the start of its id)",
                       true};

// Missing, wrongly typed and empty all come back as an empty string, so a tool can't tell an
// omitted argument from an empty one.
std::string text_member(const Json& arguments, std::string_view key) {
  const Json* member = json::find_member(arguments, key);
  return member && member->is_string() ? member->get<std::string>() : std::string();
}

// The fallback is what the tool does when the flag is omitted: false for list_notes, but true for
// finish_note and archive_note, whose plain call makes the change.
bool flag_member(const Json& arguments, std::string_view key, bool fallback) {
  const Json* member = json::find_member(arguments, key);
  return member && member->is_boolean() ? member->get<bool>() : fallback;
}

// The short form shared by the tools' answers. It leaves out the body, so a long list stays small
// and a client fetches the text with read_note.
Json summary(const core::Vault& vault, const core::NoteRecord& record) {
  const core::Note& note = record.note;
  Json out = Json::object();
  out["id"] = note.id;
  out["title"] = core::note_title(record.body);
  out["section"] = note.section;
  out["tags"] = note.tags;
  out["pin"] = note.pin;
  out["done"] = note.done;
  out["archived"] = note.archived;
  out["due"] = note.due;
  out["path"] = note_path(vault, record).string();
  return out;
}

Result<Json> summaries(const core::Vault& vault, const std::vector<core::NoteRef>& notes) {
  Json out = Json::array();
  for (const core::NoteRef& note : notes) out.push_back(summary(vault, *note));
  return out;
}

// Takes the whole outcome of a note command, so the tools that change a note can pass it on in one
// step: an error goes through unchanged, a record becomes its summary.
Result<Json> summary_of(const core::Vault& vault, Result<core::NoteRecord> record) {
  if (!record) return std::unexpected(record.error());
  return summary(vault, *record);
}

// Has three outcomes: an empty optional when no time was given, an instant, or an error for text
// that can't be read. Callers must keep the first and last apart, since in set_reminder no time
// means clearing the reminder.
Result<std::optional<core::Instant>> when_member(const Json& arguments) {
  const std::string text = text_member(arguments, "when");
  if (text.empty()) return std::optional<core::Instant>();
  // Relative times count from this moment: "+2h" sent at 14:30 means 16:30. The cast gives a fixed
  // nanosecond unit, because the system clock's own tick differs between platforms.
  auto now =
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  auto at = core::parse_when(text, now);
  if (!at)
    return fail(ErrorKind::invalid_input,
                "can't read the time \"" + text +
                    "\"; use +30m, +2h, +3d, +1w, tomorrow, 2026-11-20, "
                    "\"2026-11-20 14:30\" (local time) or an ISO 8601 time");
  return at;
}

Result<Json> list_tool(const core::Vault& vault, const Json& arguments) {
  auto notes = KIV_TRY(listed_notes(vault, flag_member(arguments, "archived", false)));
  return summaries(vault, notes);
}

Result<Json> search_tool(const core::Vault& vault, const Json& arguments) {
  auto notes = KIV_TRY(searched_notes(vault, text_member(arguments, "query")));
  return summaries(vault, notes);
}

Result<Json> read_tool(const core::Vault& vault, const Json& arguments) {
  const core::NoteRecord record = KIV_TRY(core::find_note(vault, text_member(arguments, "id")));
  Json out = summary(vault, record);
  out["source"] = record.note.source;
  out["created"] = record.note.created;
  out["updated"] = record.note.updated;
  out["images"] = record.note.images;
  out["body"] = record.body;
  return out;
}

Result<Json> add_tool(const core::Vault& vault, const Json& arguments) {
  AddedNote note{.text = text_member(arguments, "text"),
                 .source = "mcp",
                 .section = text_member(arguments, "section")};
  // Tags are read without a type test because argument_problem has already refused anything but an
  // array of strings; get would throw on another type.
  if (const Json* tags = json::find_member(arguments, "tags"))
    for (const Json& tag : *tags) note.tags.push_back(tag.get<std::string>());
  // Read before the note is created, so an unreadable time fails the call without leaving a note
  // behind.
  note.due = KIV_TRY(when_member(arguments));
  return summary_of(vault, add_note(vault, note));
}

Result<Json> append_tool(const core::Vault& vault, const Json& arguments) {
  return summary_of(
      vault, append_text(vault, text_member(arguments, "id"), text_member(arguments, "text")));
}

Result<Json> finish_tool(const core::Vault& vault, const Json& arguments) {
  return summary_of(
      vault, set_done(vault, text_member(arguments, "id"), flag_member(arguments, "done", true)));
}

Result<Json> archive_tool(const core::Vault& vault, const Json& arguments) {
  return summary_of(vault, set_archived(vault, text_member(arguments, "id"),
                                        flag_member(arguments, "archived", true)));
}

Result<Json> tag_tool(const core::Vault& vault, const Json& arguments) {
  const std::string id = text_member(arguments, "id"), tag = text_member(arguments, "tag");
  // Without "remove" the tag is added, so the plain call is the one that adds.
  return summary_of(vault, flag_member(arguments, "remove", false) ? remove_tag(vault, id, tag)
                                                                   : add_tag(vault, id, tag));
}

Result<Json> file_tool(const core::Vault& vault, const Json& arguments) {
  return summary_of(vault, file_into_section(vault, text_member(arguments, "id"),
                                             text_member(arguments, "section")));
}

Result<Json> reminder_tool(const core::Vault& vault, const Json& arguments) {
  // An unreadable time returns here, before set_due, and leaves the note's present reminder as it
  // was.
  const auto due = KIV_TRY(when_member(arguments));
  return summary_of(vault, set_due(vault, text_member(arguments, "id"), due));
}

const std::vector<McpTool>& tools() {
  // Built on the first call and kept until the program ends, so the span and pointers handed out
  // below stay valid. The names and descriptions are views of string literals, which live as long;
  // a view of a temporary string would dangle.
  static const std::vector<McpTool> kTools = {
      {"list_notes",
       "List the notes in the Kiv inbox (pinned first, then newest first), or with archived "
       "true the archive.",
       schema({{"archived", "boolean", "List the archive instead of the inbox"}}), list_tool},
      {"search_notes",
       "Find notes, inbox and archive, whose title, text, tags, section or source contain the "
       "query (ignoring case).",
       schema({{"query", "string", "The text to look for", true}}), search_tool},
      {"read_note", "Read one note: its state and its whole Markdown body.", schema({kId}),
       read_tool},
      {"add_note", "Add a note to the Kiv inbox. The first line of the text is its title.",
       schema({{"text", "string", "The note, in Markdown", true},
               {"section", "string", "A section to file it into"},
               {"tags", "array", "Tags for it"},
               {"when", "string",
                "A reminder: +30m, +2h, +3d, +1w, tomorrow, 2026-11-20, \"2026-11-20 14:30\" "
                "(local time) or an ISO 8601 time"}}),
       add_tool},
      {"append_to_note", "Add a paragraph at the end of a note.",
       schema({kId, {"text", "string", "The paragraph, in Markdown", true}}), append_tool},
      {"finish_note", "Mark a note done (or, with done false, open again).",
       schema({kId, {"done", "boolean", "false reopens the note"}}), finish_tool},
      {"archive_note", "Move a note to the archive (or, with archived false, back to the inbox).",
       schema({kId, {"archived", "boolean", "false brings the note back"}}), archive_tool},
      {"tag_note", "Add a tag to a note (or, with remove true, take it off).",
       schema({kId,
               {"tag", "string", "The tag, with or without #", true},
               {"remove", "boolean", "true removes the tag"}}),
       tag_tool},
      {"file_note",
       "File a note into a section; an empty or missing section (or \"inbox\") files it back "
       "into the inbox.",
       schema({kId, {"section", "string", "The section's name"}}), file_tool},
      {"set_reminder", "Set when Kiv shows a note as a reminder; without when, clear the reminder.",
       schema({kId,
               {"when", "string",
                "+30m, +2h, +3d, +1w, tomorrow, 2026-11-20, \"2026-11-20 14:30\" (local time) "
                "or an ISO 8601 time"}}),
       reminder_tool},
  };
  return kTools;
}

// Null fits no type, so an optional argument must be left out and not sent as null. An empty array
// passes, and a type name other than the three known ones is refused.
bool fits_type(const Json& value, std::string_view type) {
  if (type == "string") return value.is_string();
  if (type == "boolean") return value.is_boolean();
  if (type != "array" || !value.is_array()) return false;
  for (const Json& item : value)
    if (!item.is_string()) return false;
  return true;
}

}  // namespace

std::span<const McpTool> mcp_tools() {
  return tools();
}

// The match is exact, including case. The pointer is into the table, so callers don't own it, and
// null means there is no such tool.
const McpTool* find_mcp_tool(std::string_view name) {
  for (const McpTool& tool : tools())
    if (tool.name == name) return &tool;
  return nullptr;
}

// Stops at the first problem, looking for missing members before wrong types. For read_note, {}
// gives: missing argument "id", while {"id": 7} gives: argument "id" must be a string.
std::optional<std::string> argument_problem(const Json& schema, const Json& arguments) {
  if (!arguments.is_object()) return "arguments must be an object";
  if (const Json* required = json::find_member(schema, "required"))
    for (const Json& name : *required)
      if (!json::find_member(arguments, name.get<std::string>()))
        return "missing argument \"" + name.get<std::string>() + "\"";
  const Json* properties = json::find_member(schema, "properties");
  for (const auto& [name, value] : arguments.items()) {
    const Json* property = properties ? json::find_member(*properties, name) : nullptr;
    if (!property) continue;  // unknown arguments are ignored
    // Indexing a const object needs the key to exist, which holds because schema() writes a "type"
    // into every member.
    const std::string type = (*property)["type"].get<std::string>();
    if (!fits_type(value, type))
      return "argument \"" + name + "\" must be " +
             (type == "array" ? "an array of strings" : "a " + type);
  }
  return std::nullopt;
}

}  // namespace kiv::cli
