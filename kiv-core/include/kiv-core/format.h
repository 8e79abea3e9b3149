#pragma once
// Plain-text views of notes shared by the windows, the index, the tray, the
// merge and the agent hand-off. None touches the disk.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-core/note.h"

namespace kiv::core {

// The plain title of a note body: its first line with text (a "## Summary"
// heading skipped), without heading marks, one list bullet, check box,
// number or quote mark, links reduced to their text, and bold, code and
// emphasis marks removed. Never empty: "Untitled" when nothing is left.
// At most 300 bytes, cut at a character boundary.
std::string note_title(std::string_view body);

// The host of an http(s) link (lower case, no "www."), the file name of a
// file link; empty for anything else.
std::string url_host_label(std::string_view url);

// A page title without its site suffix (" · ", " | ", " — ", " – ", then
// " - "), at most 42 characters ("…" marks a cut).
std::string short_page_title(std::string_view page);

// The short where-from label of a note: link host, else short page title,
// else the source ("capture" counts as none).
std::string note_source_label(std::string_view source, std::string_view page, std::string_view url);

// The line that heads a note in copied text; may be empty.
std::string note_source_line(std::string_view source, std::string_view page, std::string_view url);

// What the search matches a note's origin against, lower-cased.
std::string note_source_search_text(std::string_view source, std::string_view page,
                                    std::string_view url);

// The copy-as-prompt text of several notes in the given order.
std::string merged_notes_text(std::span<const NoteRecord> notes);

// The prompt handed to an agent application, with the notes' image paths.
std::string agent_prompt_text(std::span<const NoteRecord> notes);

// True for a body that says nothing ("", "Drawing", "Voice note", ...).
bool is_placeholder_body(std::string_view body);

// What merging notes produces; the vault creates the new note from it.
struct MergedNote {
  std::vector<std::string> audio;
  std::string body;
  std::vector<std::string> images;
  std::string page;
  std::string source;
  std::vector<std::string> tags;
  std::string transcript;
  std::string url;
  bool pin = false;

  bool operator==(const MergedNote&) const = default;
};
MergedNote merge_note_content(std::span<const NoteRecord> notes);

// A body that begins with a "## Summary" block ended by a "---" line splits
// into that summary (trimmed) and the rest; any other body is all rest.
struct SummarySplit {
  std::string summary;
  std::string rest;

  bool operator==(const SummarySplit&) const = default;
};
SummarySplit split_summary(std::string_view body);

}  // namespace kiv::core
