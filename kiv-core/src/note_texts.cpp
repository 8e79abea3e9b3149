/*
 * Derives texts from notes: source labels and lines, search text, several notes joined into one
 * text, the content of a merged note, and the split of a leading summary from its body.
 * note_source_line supplies the source lines for the joined and merged texts, and url_host_label
 * the host for labels and search. The functions keep no state between calls and return their
 * results by value.
 */
#include <algorithm>
#include <optional>

#include "kiv-core/format.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

using detail::trim;

// The source "capture" counts as no source in labels and source lines.
std::string_view source_or_empty(std::string_view source) {
  return source == "capture" ? std::string_view() : source;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string note_part(const NoteRecord& record) {
  std::string line = note_source_line(record.note.source, record.note.page, record.note.url);
  std::string text(trim(record.body));
  return line.empty() ? text : line + "\n\n" + text;
}

}  // namespace

std::string url_host_label(std::string_view url) {
  url = trim(url);
  if (url.starts_with("file://")) {
    std::string_view rest = url.substr(7);
    // Keeps what follows the last slash and decodes only "%20": "/a/My%20Doc.pdf" gives "My
    // Doc.pdf". A path that ends in a slash gives an empty label.
    std::string_view last =
        rest.substr(rest.rfind('/') == std::string_view::npos ? 0 : rest.rfind('/') + 1);
    std::string out;
    for (size_t i = 0; i < last.size();) {
      if (last.substr(i).starts_with("%20")) {
        out += ' ';
        i += 3;
      } else {
        out += last[i++];
      }
    }
    return out;
  }
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return {};
  }
  rest = rest.substr(0, rest.find_first_of("#/?"));
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  rest = rest.substr(0, rest.find(':'));
  std::string host(rest);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

std::string short_page_title(std::string_view page) {
  static constexpr std::string_view kSeparators[] = {" \xC2\xB7 ", " | ", " \xE2\x80\x94 ",
                                                     " \xE2\x80\x93 "};
  // The shortest text before any of the separators wins: "Intro | Guide \xC2\xB7 Site" offers
  // "Intro | Guide", then "Intro", and ends as "Intro".
  std::optional<std::string_view> candidate;
  for (std::string_view separator : kSeparators) {
    size_t at = page.find(separator);
    if (at == std::string_view::npos) continue;
    std::string_view before = trim(page.substr(0, at));
    if (!candidate || before.size() < candidate->size()) candidate = before;
  }
  // A plain hyphen is tried only when the other separators give no text. If nothing stands before
  // it either, the whole page title is used.
  if (!candidate || candidate->empty()) {
    size_t at = page.find(" - ");
    std::string_view before =
        at == std::string_view::npos ? std::string_view() : trim(page.substr(0, at));
    candidate = before.empty() ? page : before;
  }
  // Counts code points, not bytes, so that no character is cut in half. A title of 43 keeps at
  // most 41 and gains the ellipsis, which makes 42 the upper limit.
  std::u32string text = detail::to_code_points(*candidate);
  if (text.size() <= 42) return std::string(*candidate);
  std::u32string_view cut = std::u32string_view(text).substr(0, 41);
  while (!cut.empty() && detail::is_white_space(cut.back())) cut.remove_suffix(1);
  return detail::to_utf8(cut) + "\xE2\x80\xA6";
}

std::string note_source_label(std::string_view source, std::string_view page,
                              std::string_view url) {
  // The first of host, page title and source that is not empty wins.
  if (std::string host = url_host_label(url); !host.empty()) return host;
  if (std::string title = short_page_title(page); !title.empty()) return title;
  return std::string(source_or_empty(source));
}

std::string note_source_line(std::string_view source, std::string_view page, std::string_view url) {
  source = source_or_empty(source);
  // With a url, the source stands before it and the page goes on a line of its own; without one,
  // source and page share a line, or whichever is there stands alone. All three empty gives an
  // empty line, which callers test for.
  if (!url.empty()) {
    std::string line =
        source.empty() ? std::string(url) : std::string(source) + " \xC2\xB7 " + std::string(url);
    if (!page.empty()) line += "\n" + std::string(page);
    return line;
  }
  if (!source.empty() && !page.empty())
    return std::string(source) + " \xC2\xB7 " + std::string(page);
  return std::string(source.empty() ? page : source);
}

std::string note_source_search_text(std::string_view source, std::string_view page,
                                    std::string_view url) {
  // Uses the source as it is, "capture" included. The host label adds matches the url lacks, such
  // as a file name with real spaces instead of "%20".
  return detail::to_lower(std::string(source) + " " + std::string(page) + " " + std::string(url) +
                          " " + url_host_label(url));
}

std::string merged_notes_text(std::span<const NoteRecord> notes) {
  std::vector<std::string> entries;
  for (const NoteRecord& record : notes)
    entries.push_back("## " + note_title(record.body) + "\n\n" + note_part(record));
  return join(entries, "\n\n---\n\n");
}

std::string agent_prompt_text(std::span<const NoteRecord> notes) {
  // A single note goes without the "## " heading that merged_notes_text gives each note.
  std::string text = notes.size() == 1 ? note_part(notes[0]) : merged_notes_text(notes);
  std::vector<std::string> lines;
  for (const NoteRecord& record : notes)
    for (const std::string& image : record.note.images) lines.push_back("- " + image);
  if (lines.empty()) return text;
  // Trimming matters when the notes have no text: the result then starts at "Images:" and not with
  // blank lines.
  return std::string(trim(text + "\n\nImages:\n" + join(lines, "\n")));
}

bool is_placeholder_body(std::string_view body) {
  std::string_view trimmed = trim(body);
  if (trimmed.empty()) return true;
  // A body of several lines is real content even if its first line is one of the words below.
  if (trimmed.find('\n') != std::string_view::npos) return false;
  std::string lower = detail::to_lower(trimmed);
  return lower == "annotation" || lower == "voice note" || lower == "untitled" ||
         lower == "drawing";
}

MergedNote merge_note_content(std::span<const NoteRecord> input) {
  std::vector<const NoteRecord*> notes;
  for (const NoteRecord& record : input) notes.push_back(&record);
  // Oldest first, by the text of created; the id breaks ties, so that the order given by the
  // caller does not matter while ids differ. Pointers are sorted to avoid moving whole records.
  std::stable_sort(notes.begin(), notes.end(), [](const NoteRecord* a, const NoteRecord* b) {
    if (a->note.created != b->note.created) return a->note.created < b->note.created;
    return a->note.id < b->note.id;
  });
  // When all notes have the same origin it goes into the merged fields once, instead of before
  // each part. For no notes the test is never run and shared is true, hence the check for empty
  // further down.
  bool shared = std::all_of(notes.begin(), notes.end(), [&](const NoteRecord* r) {
    return r->note.page == notes[0]->note.page && r->note.source == notes[0]->note.source &&
           r->note.url == notes[0]->note.url;
  });

  MergedNote merged;
  std::vector<std::string> parts;
  bool multi_line = false;
  for (const NoteRecord* r : notes) {
    std::string line = note_source_line(r->note.source, r->note.page, r->note.url);
    std::string part;
    if (is_placeholder_body(r->body)) {
      // A placeholder adds no text of its own, but its origin is kept when the notes come from
      // different places.
      if (!shared) part = line;
    } else {
      std::string text(trim(r->body));
      part = shared || line.empty() ? text : line + "\n\n" + text;
    }
    if (part.empty()) continue;
    multi_line |= part.find('\n') != std::string::npos;
    parts.push_back(std::move(part));
  }
  // One part with a line break is enough to put rules between all parts, so their limits stay
  // visible. "Milk" and "Eggs" are joined by just a blank line.
  merged.body = join(parts, multi_line ? "\n\n---\n\n" : "\n\n");
  // Reached when, for example, all notes are placeholders of one origin: the first body with text,
  // such as "Voice note", is used so that the result is not blank.
  if (parts.empty()) {
    for (const NoteRecord* r : notes) {
      if (std::string_view text = trim(r->body); !text.empty()) {
        merged.body = text;
        break;
      }
    }
  }
  std::vector<std::string> transcripts;
  for (const NoteRecord* r : notes) {
    for (const std::string& audio : r->note.audio)
      if (!audio.empty()) merged.audio.push_back(audio);
    for (const std::string& image : r->note.images)
      if (!image.empty()) merged.images.push_back(image);
    // Tags are kept once, in order of first appearance; audio and images above are not checked for
    // repeats.
    for (const std::string& tag : r->note.tags)
      if (!tag.empty() &&
          std::find(merged.tags.begin(), merged.tags.end(), tag) == merged.tags.end())
        merged.tags.push_back(tag);
    if (std::string_view transcript = trim(r->note.transcript); !transcript.empty())
      transcripts.emplace_back(transcript);
    merged.pin |= r->note.pin;
  }
  merged.transcript = join(transcripts, "\n\n");
  if (shared && !notes.empty()) {
    merged.page = notes[0]->note.page;
    merged.source = notes[0]->note.source;
    merged.url = notes[0]->note.url;
  }
  return merged;
}

SummarySplit split_summary(std::string_view body) {
  static constexpr std::string_view kHeading = "## Summary";
  std::string_view trimmed = trim(body);
  // Relies on trim returning a view into body: the distance between the two is the leading white
  // space to skip.
  std::string_view after = body.substr(static_cast<size_t>(trimmed.data() - body.data()));
  // The heading needs a line of its own, so "## Summary of May" does not count.
  if (!after.starts_with(kHeading) || after.size() == kHeading.size() ||
      (after[kHeading.size()] != '\n' && after[kHeading.size()] != '\r'))
    return {"", std::string(body)};
  size_t line_start = after.find('\n', kHeading.size());
  while (line_start != std::string_view::npos) {
    size_t begin = line_start + 1;
    size_t end = after.find('\n', begin);
    std::string_view line =
        after.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    if (trim(line) == "---") {
      // For "## Summary\nShort.\n---\n\nBody" the rule line begins at 18, the summary is "Short."
      // and the rest, without its leading line breaks, is "Body".
      std::string summary(trim(after.substr(kHeading.size(), begin - kHeading.size())));
      std::string_view rest =
          end == std::string_view::npos ? std::string_view() : after.substr(end);
      size_t skip = rest.find_first_not_of("\r\n");
      return {summary,
              std::string(skip == std::string_view::npos ? std::string_view() : rest.substr(skip))};
    }
    line_start = end;
  }
  // Without a closing rule the body comes back whole, so a heading the user wrote without one
  // costs no text.
  return {"", std::string(body)};
}

}  // namespace kiv::core
