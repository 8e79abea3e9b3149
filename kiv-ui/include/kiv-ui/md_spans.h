#pragma once
// Styled byte ranges of Markdown source, for editors that style the text in
// place instead of converting it: which stretch is a heading, strong text,
// code, a link …, and which bytes are syntax marks. Also the link under a
// position and the images a note refers to. Pure functions of the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::ui {

enum class SpanKind : std::uint8_t {
  mark = 0,  // always shown: list markers, quote marks, fences, pipes, task boxes, rules, HTML
  hideable_mark = 1,  // hidden in live preview unless the selection touches its construct
  heading = 2,
  strong = 3,  // also a table's header row
  emphasis = 4,
  code = 5,  // inline code, code blocks, math
  quote = 6,
  finished_task = 7,
  strikethrough = 8,
  link = 9,  // links, wiki links, images with alt text, bare URLs, footnote references
  highlight = 10,
};

struct MdSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  // The whole construct a mark delimits; for other spans equal to start, end.
  std::size_t construct_start = 0;
  std::size_t construct_end = 0;
  SpanKind kind = SpanKind::mark;
  std::uint8_t heading_level = 0;  // 1–6 for headings

  bool operator==(const MdSpan&) const = default;
};

// Styled spans (headings … highlights) in the order found, then all marks.
std::vector<MdSpan> md_spans(std::string_view text);

struct MdLink {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string target;

  bool operator==(const MdLink&) const = default;
};

// The web or file link (or bare URL) whose range holds `position`; the
// range end still counts.
std::optional<MdLink> md_link_at(std::string_view text, std::size_t position);

// The URL of the link under the caret, as the link bubble shows it.
std::optional<std::string> md_parse_blocks(std::string_view text, std::size_t caret);

// Every link in order of its start, with its target (angle brackets removed).
std::vector<MdLink> markdown_links(std::string_view text);

// Appends one link span per "http://" or "https://" URL in [from, to).
void find_bare_urls(std::string_view text, std::size_t from, std::size_t to,
                    std::vector<MdSpan>& spans);

// "![alt](target with spaces)": not an image to CommonMark, but people write it.
struct SpacedImage {
  std::size_t start = 0;  // of "!["
  std::size_t end = 0;    // after ")"
  std::size_t alt_start = 0;
  std::size_t alt_end = 0;

  bool operator==(const SpacedImage&) const = default;
};
std::vector<SpacedImage> md_spaced_images(std::string_view text);

// Every image the text shows, parsed or spaced, sorted by start.
std::vector<MdLink> md_image_refs(std::string_view text);

}  // namespace kiv::ui
