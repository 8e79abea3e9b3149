/*
 * Reads HTML into an EditModel, keeping the line kinds and marks the model can hold and dropping
 * other markup. import_html makes sure the input is valid UTF-8, then Importer::run splits it into
 * tags, comments and text. Opening tags start lines and marks, closing tags undo what their
 * element did, and text is appended with its spaces folded, or nearly as written inside "pre". The
 * text, the line kinds and the running marks advance together, so their updates depend on order.
 * The functions at the end decode character references, find attributes and judge link targets;
 * the export uses the link test too.
 */
#include "oskel/html_import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <vector>

#include "base/secret_string.h"
#include "base/utf8.h"

namespace oskel {

namespace {

// Limits the stack of open elements. Beyond it, further non-void tags are ignored while their text
// is still read.
constexpr std::size_t kMaxOpenElements = 512;
// Size of m_active, which is indexed by the numeric value of MarkKind. The values must run from 0
// to 6, since run and split_marks_at_line_end cast the index back to a kind.
constexpr std::size_t kKinds = 7;

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
  return is_letter(c) || is_digit(c);
}
bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
// Changes ASCII letters only, so the length and any multi-byte characters stay as they are.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}
bool equals_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}
// Expects a name that is already in lower case, as read_tag delivers it.
bool is_heading(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}
// Unicode space separators other than the no-break space, which text keeps.
bool is_folded_space(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

struct MarkSpec {
  MarkKind kind = MarkKind::strong;
  std::string text;  // href or pill data
};

// A mark whose end is not known yet. The start is an offset into m_text.
struct ActiveMark {
  std::string text;
  uint64_t start = 0;
};

// What an element must undo when it closes: the marks it started itself, and the outer marks it
// interrupted, which run on afterwards.
struct OpenElement {
  std::string name;
  std::vector<MarkSpec> opened;
  std::vector<MarkSpec> suspended;
};

// The attributes are a view into the HTML, so a Tag must not outlive it.
struct Tag {
  std::string name;
  std::string_view attributes;
  bool closing = false;
  bool self_closing = false;
};

// Takes what stands between '<' and '>'. For "A HREF=x /" the result is the name "a", the
// attributes " HREF=x " and self_closing set.
Tag read_tag(std::string_view inside) {
  Tag tag;
  inside = trimmed(inside);
  while (!inside.empty() && inside.front() == '/') {
    tag.closing = true;
    inside.remove_prefix(1);
  }
  while (!inside.empty() && inside.back() == '/') {
    tag.self_closing = true;
    inside.remove_suffix(1);
  }
  std::size_t end = 0;
  while (end < inside.size() && !is_ascii_space(inside[end]) && inside[end] != '/') ++end;
  tag.name = lowered(inside.substr(0, end));
  tag.attributes = inside.substr(end);
  return tag;
}

bool is_void(const Tag& tag) {
  static constexpr std::array<std::string_view, 12> kVoid = {"hr",    "col",   "img",   "wbr",
                                                             "area",  "base",  "link",  "meta",
                                                             "embed", "input", "track", "source"};
  return tag.self_closing || std::find(kVoid.begin(), kVoid.end(), tag.name) != kVoid.end();
}

// Whether `rest` begins with an opening block tag.
bool opens_block(std::string_view rest) {
  if (rest.empty() || rest.front() != '<') return false;
  rest.remove_prefix(1);
  while (!rest.empty() && is_ascii_space(rest.front())) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && is_alnum(rest[end])) ++end;
  std::string name = lowered(rest.substr(0, end));
  static constexpr std::array<std::string_view, 7> kBlocks = {"p",  "div",        "ul", "ol",
                                                              "li", "blockquote", "pre"};
  bool block = is_heading(name) || std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
  if (!block || end == 0 || end == rest.size()) return false;
  return is_ascii_space(rest[end]) || rest[end] == '/' || rest[end] == '>';
}

// Serves one document: run moves the collected state out at its end. The two functions that add a
// line add the line feed and the entry in m_line_kinds together, which keeps the kinds in step
// with the text.
class Importer {
 public:
  EditModel run(std::string_view html);

 private:
  // Tokens.
  void text_run(std::string_view raw, std::string_view after);
  void pre_text(std::string_view raw);
  void open_tag(const Tag& tag, std::string_view html, std::size_t& at);
  void close_tag(const std::string& name);

  // Lines.
  std::pair<LineKind, uint8_t> context_kind() const;
  // The innermost open list's item kind; a list must be open.
  std::pair<LineKind, uint8_t> list_item_kind() const;
  void html_import_new_line(LineKind kind, uint8_t level);
  void html_import_line_break();
  void split_marks_at_line_end();
  void apply_pending_break();

  // Marks.
  void finish(MarkKind kind);
  void activate(const MarkSpec& spec) {
    m_active[static_cast<std::size_t>(spec.kind)] = ActiveMark{spec.text, m_text.size()};
  }
  std::vector<MarkSpec> style_effects(std::string_view style, std::vector<MarkKind>& cancelled);

  std::string m_text;
  std::vector<uint16_t> m_line_kinds{line_entry(LineKind::paragraph)};
  // Indexes of lines that a line break joined to the one before, ascending because they are added
  // as lines appear.
  std::vector<uint32_t> m_continued;
  std::vector<EditMark> m_marks;
  // At most one running mark per kind. Starting another with different text suspends the first.
  std::array<std::optional<ActiveMark>, kKinds> m_active;
  std::vector<OpenElement> m_elements;
  // Counts the entries of m_elements by name, so a closing tag without a partner is found without
  // searching the stack.
  std::unordered_map<std::string, std::size_t> m_open_names;
  std::vector<uint8_t> m_lists;  // 0 "ul", 1 "ol"
  // How many "li", "blockquote" and "pre" elements are open.
  std::size_t m_items = 0, m_quotes = 0, m_pres = 0;
  // m_block_open says whether new text may join the current line, and m_line_has_content whether
  // that line must be kept when a block starts.
  bool m_started = false, m_block_open = false, m_line_has_content = false;
  bool m_pre_start = false;  // nothing of the open "pre"'s text read yet
  // A "br" that has not produced a line yet, with the state at which it was read.
  std::optional<std::pair<std::size_t, std::size_t>> m_pending_break;  // text length, lines
};

// The level follows the nesting and stops at 3: two open lists give level 1, six give 3. With no
// open list, size() - 1 would wrap and back() would be undefined.
std::pair<LineKind, uint8_t> Importer::list_item_kind() const {
  auto level = static_cast<uint8_t>(std::min<std::size_t>(m_lists.size() - 1, 3));
  return {m_lists.back() == 0 ? LineKind::bullet : LineKind::numbered, level};
}

// Code wins over a list item, and an item over a quote, so a paragraph in a "blockquote" inside an
// "li" remains a list line.
std::pair<LineKind, uint8_t> Importer::context_kind() const {
  if (m_pres > 0) return {LineKind::code, 0};
  if (m_items > 0 && !m_lists.empty()) return list_item_kind();
  if (m_quotes > 0) return {LineKind::quote, 0};
  return {LineKind::paragraph, 0};
}

void Importer::finish(MarkKind kind) {
  auto& active = m_active[static_cast<std::size_t>(kind)];
  if (!active) return;
  // Empty marks are dropped, and nothing is recorded while a "pre" is open.
  if (m_pres == 0 && active->start < m_text.size())
    m_marks.push_back(EditMark{kind, std::move(active->text), active->start, m_text.size()});
  active.reset();
}

// Keeps marks from crossing a line feed. It must run before the feed is appended: with "ab" and
// strong from 0, it records 0-2 and restarts at 3, as the feed takes index 2.
void Importer::split_marks_at_line_end() {
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    auto& active = m_active[kind];
    if (!active) continue;
    if (m_pres == 0 && active->start < m_text.size())
      m_marks.push_back(
          EditMark{static_cast<MarkKind>(kind), active->text, active->start, m_text.size()});
    active->start = m_text.size() + 1;  // after the line feed that follows
  }
}

void Importer::html_import_new_line(LineKind kind, uint8_t level) {
  // The new block ends the line anyway, so a waiting "br" would add one line too many.
  m_pending_break.reset();
  // A closed block keeps its line even when empty. An open line without content is reused instead,
  // so a "p" directly inside an "li" doesn't leave an empty bullet before it.
  if (m_line_has_content || (m_started && !m_block_open)) {
    split_marks_at_line_end();
    m_text += '\n';
    m_line_kinds.push_back(line_entry(kind, level));
    m_line_has_content = false;
  } else {
    m_line_kinds.back() = line_entry(kind, level);
  }
  m_started = true;
  m_block_open = true;
}

// The new line inherits kind and level. Outside "pre" it is marked as continued, so it belongs to
// the same paragraph or item; in "pre" it is simply the next code line.
void Importer::html_import_line_break() {
  split_marks_at_line_end();
  m_text += '\n';
  m_line_kinds.push_back(m_line_kinds.back());
  if (m_pres == 0) m_continued.push_back(static_cast<uint32_t>(m_line_kinds.size() - 1));
  m_line_has_content = false;
}

void Importer::apply_pending_break() {
  if (!m_pending_break) return;
  auto pending = *m_pending_break;
  m_pending_break.reset();
  // The break counts only if neither text nor a line was added since the "br" was read.
  if (pending == std::pair{m_text.size(), m_line_kinds.size()}) html_import_line_break();
}

void Importer::text_run(std::string_view raw, std::string_view after) {
  std::string text = html_decode_text(raw);
  bool blank = std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_space(c); });
  if (blank) {
    // Also Unicode spaces count as blank here.
    std::string_view rest = text;
    while (!rest.empty()) {
      kiv::Utf8Step step = kiv::decode_utf8_step(rest);
      if (!is_folded_space(step.code_point)) break;
      rest.remove_prefix(step.length);
    }
    blank = rest.empty();
  }
  // Blank text between blocks is only source layout. Between inline elements, as in "<b>a</b>
  // <i>b</i>", it separates words and goes on to become one space.
  if (blank && (m_text.empty() || !m_block_open || opens_block(after))) return;
  if (text.empty()) return;
  // Breaks are applied when text follows, so "<p>a<br></p>" stays a single line.
  apply_pending_break();
  // Text outside a block opens one of its own: "<p>a</p>b" becomes two lines.
  if (!m_block_open) {
    auto [kind, level] = context_kind();
    if (m_line_has_content) {
      html_import_new_line(kind, level);
    } else if (!m_started) {
      m_line_kinds.back() = line_entry(kind, level);
    }
    m_started = true;
    m_block_open = true;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    kiv::Utf8Step step = kiv::decode_utf8_step(rest);
    if (is_folded_space(step.code_point)) {
      // Folds a run of spaces into one and drops it at the start of the text or of a line. The
      // test looks at m_text and not at this run, so folding also works across tags.
      if (!m_text.empty() && m_text.back() != '\n' && m_text.back() != ' ') m_text += ' ';
    } else if (!is_control(step.code_point)) {
      m_text.append(rest.substr(0, step.length));
    }
    rest.remove_prefix(step.length);
  }
  m_line_has_content = true;
}

void Importer::pre_text(std::string_view raw) {
  std::string text = html_decode_text(raw);
  if (text.empty()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool feed = c == '\n' || c == '\r';
    // A carriage return with a line feed counts as one line end.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    // A line end right after the opening "pre" is not part of its text. The flag is a member
    // because tags inside the "pre" can split its text over several calls.
    bool first = m_pre_start;
    m_pre_start = false;
    if (feed) {
      if (!first) html_import_line_break();
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) continue;
    // These controls take two bytes in UTF-8, 0xC2 and then 0x80 to 0x9F, and both must go. The
    // no-break space, 0xC2 0xA0, is outside that range and stays.
    if (byte == 0xC2 && i + 1 < text.size()) {  // C1 controls, U+0080 to U+009F
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    m_text += c;
    m_line_has_content = true;
  }
}

// Returns the marks a style turns on and adds to cancelled those it turns off. "font-weight:700;
// text-decoration:none" opens strong and cancels underline and strike. Values it doesn't know,
// such as "inherit", do neither.
std::vector<MarkSpec> Importer::style_effects(std::string_view style,
                                              std::vector<MarkKind>& cancelled) {
  std::vector<MarkSpec> opened;
  auto open = [&](MarkKind kind) { opened.push_back({kind, {}}); };
  auto cancel = [&](MarkKind kind) { cancelled.push_back(kind); };
  while (!style.empty()) {
    std::size_t semicolon = style.find(';');
    std::string_view declaration = style.substr(0, semicolon);
    // Advanced before the checks below, so each continue still makes progress.
    style = semicolon == std::string_view::npos ? std::string_view{} : style.substr(semicolon + 1);
    std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = lowered(trimmed(declaration.substr(0, colon)));
    std::string value = lowered(trimmed(declaration.substr(colon + 1)));
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < value.size();) {
      while (at < value.size() && is_ascii_space(value[at])) ++at;
      std::size_t end = at;
      while (end < value.size() && !is_ascii_space(value[end])) ++end;
      if (end > at) words.push_back(std::string_view(value).substr(at, end - at));
      at = end;
    }
    if (words.empty()) continue;
    if (name == "font-weight") {
      std::string_view word = words.front();
      double number = 0;
      auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
      // from_chars also reads forms such as "inf" or "-1", hence the test of the first character.
      // The end test refuses "700px". From 600 up a number opens strong; a smaller one cancels it.
      bool numeric = (is_digit(word.front()) || word.front() == '.') && error == std::errc() &&
                     end == word.data() + word.size();
      if (word == "bold" || word == "bolder" || (numeric && number >= 600))
        open(MarkKind::strong);
      else if (word == "normal" || word == "lighter" || numeric)
        cancel(MarkKind::strong);
    } else if (name == "font-style") {
      if (words.front() == "italic" || words.front() == "oblique")
        open(MarkKind::em);
      else if (words.front() == "normal")
        cancel(MarkKind::em);
    } else if (name == "text-decoration" || name == "text-decoration-line") {
      for (std::string_view word : words) {
        if (word == "underline") open(MarkKind::underline);
        if (word == "line-through") open(MarkKind::strike);
        if (word == "none") {
          cancel(MarkKind::underline);
          cancel(MarkKind::strike);
        }
      }
    }
  }
  return opened;
}

// The steps have a fixed order: the line is started first and the marks after it, so that a mark
// begins on the element's own line, past the line feed.
void Importer::open_tag(const Tag& tag, std::string_view html, std::size_t& at) {
  const std::string& name = tag.name;
  bool is_void_tag = is_void(tag);
  if (name == "br") {
    if (m_pres > 0) {
      html_import_line_break();
    } else {
      std::pair state{m_text.size(), m_line_kinds.size()};
      // A second "br" in the same state turns the first into a real line and then waits itself.
      // "a<br><br>b" thus gives "a", an empty line and "b".
      if (m_pending_break == state) apply_pending_break();
      m_pending_break = std::pair{m_text.size(), m_line_kinds.size()};
    }
    // Counting the "br" as content keeps the line of "<p><br></p>" when the next block starts.
    m_line_has_content = true;
  }
  // The content of these elements is no text of the document, so reading jumps past the closing
  // tag, or to the end if there is none. This stands before the limit on open elements, so the
  // content is skipped even when the stack is full.
  if ((name == "head" || name == "style" || name == "script") && !tag.self_closing) {
    std::size_t from = at;
    for (;;) {
      std::size_t close = html.find("</", from);
      if (close == std::string_view::npos) {
        at = html.size();
        return;
      }
      if (equals_nocase(html.substr(close + 2, name.size()), name)) {
        std::size_t gt = html.find('>', close);
        at = gt == std::string_view::npos ? html.size() : gt + 1;
        return;
      }
      from = close + 2;
    }
  }
  if (!is_void_tag && m_elements.size() >= kMaxOpenElements) return;

  if (name == "p" || name == "div" || is_heading(name)) {
    auto [kind, level] = context_kind();
    html_import_new_line(kind, level);
  } else if (name == "li") {
    ++m_items;
    // An "li" outside a list takes the surrounding kind, because list_item_kind needs an open
    // list.
    auto [kind, level] = m_lists.empty() ? context_kind() : list_item_kind();
    html_import_new_line(kind, level);
  } else if (name == "ul" || name == "ol") {
    // Opens no line itself; its items do.
    m_lists.push_back(name == "ul" ? 0 : 1);
  } else if (name == "blockquote") {
    ++m_quotes;
    auto [kind, level] = context_kind();
    html_import_new_line(kind, level);
  } else if (name == "pre") {
    ++m_pres;
    m_pre_start = true;
    html_import_new_line(LineKind::code, 0);
  }

  std::vector<MarkSpec> opened;
  if (name == "strong" || name == "b" || is_heading(name)) opened.push_back({MarkKind::strong, {}});
  if (name == "em" || name == "i") opened.push_back({MarkKind::em, {}});
  if (name == "u" || name == "ins") opened.push_back({MarkKind::underline, {}});
  if (name == "s" || name == "strike" || name == "del") opened.push_back({MarkKind::strike, {}});
  // Inside "pre" the line kind already says that the text is code.
  if (name == "code" && m_pres == 0) opened.push_back({MarkKind::code, {}});
  if (name == "a") {
    auto href = html_attr_value(tag.attributes, "href");
    // A refused target drops only the link, and the text inside is still read.
    if (href && is_allowed_link_href(*href))
      opened.push_back({MarkKind::link, std::string(trimmed(*href))});
  }
  if (name == "span") {
    // The same attribute the export writes, so pills survive a round trip.
    if (auto pill = html_attr_value(tag.attributes, "data-pill"))
      opened.push_back({MarkKind::pill, std::move(*pill)});
  }
  std::vector<MarkKind> cancelled;
  if (auto style = html_attr_value(tag.attributes, "style")) {
    for (MarkSpec& spec : style_effects(*style, cancelled)) opened.push_back(std::move(spec));
  }
  // Cancelling wins over opening: a "b" whose style says "font-weight:normal" gives no strong
  // mark.
  std::erase_if(opened, [&](const MarkSpec& spec) {
    return std::find(cancelled.begin(), cancelled.end(), spec.kind) != cancelled.end();
  });

  OpenElement element{name, {}, {}};
  for (MarkKind kind : cancelled) {
    auto& active = m_active[static_cast<std::size_t>(kind)];
    if (!active) continue;
    // The text is copied first because finish clears the active mark. close_tag starts the mark
    // again from this entry.
    element.suspended.push_back({kind, active->text});
    finish(kind);
  }
  for (MarkSpec& spec : opened) {
    auto& active = m_active[static_cast<std::size_t>(spec.kind)];
    // The mark already runs and belongs to an outer element, so it is not listed as opened here.
    // In "<b>x<b>y</b>z</b>" the inner end tag therefore leaves strong running over all three
    // letters.
    if (active && active->text == spec.text) continue;
    if (active) {
      element.suspended.push_back({spec.kind, active->text});
      finish(spec.kind);
    }
    // Must come before the move below, which takes the text out of spec.
    activate(spec);
    element.opened.push_back(std::move(spec));
  }
  if (is_void_tag) return;
  ++m_open_names[name];
  m_elements.push_back(std::move(element));
}

// Closes everything down to the innermost element with this name, so "<b><i>x</b>" ends the "i" as
// well. A closing tag that matches nothing is ignored. The count guarantees that the loop finds
// its element before the stack runs empty.
void Importer::close_tag(const std::string& name) {
  auto count = m_open_names.find(name);
  if (count == m_open_names.end() || count->second == 0) return;
  for (;;) {
    OpenElement element = std::move(m_elements.back());
    m_elements.pop_back();
    --m_open_names[element.name];
    // Ends the element's own marks before the suspended ones resume, so the resumed marks start
    // exactly there.
    for (const MarkSpec& spec : element.opened) {
      auto& active = m_active[static_cast<std::size_t>(spec.kind)];
      if (active && active->text == spec.text) finish(spec.kind);
    }
    for (const MarkSpec& spec : element.suspended) {
      auto& active = m_active[static_cast<std::size_t>(spec.kind)];
      if (active && active->text == spec.text) continue;
      finish(spec.kind);
      activate(spec);
    }
    const std::string& closed = element.name;
    if (closed == "ul" || closed == "ol") {
      if (!m_lists.empty()) m_lists.pop_back();
    } else if (closed == "li") {
      // Subtracts one, or nothing at zero, so the unsigned count cannot wrap.
      m_items -= m_items > 0;
    } else if (closed == "blockquote") {
      m_quotes -= m_quotes > 0;
    } else if (closed == "pre") {
      m_pres -= m_pres > 0;
    }
    // Text that follows must start a new line, and a "br" at the end of a block adds none.
    if (closed == "p" || closed == "div" || closed == "li" || is_heading(closed) ||
        closed == "pre" || closed == "blockquote") {
      m_block_open = false;
      m_pending_break.reset();
    }
    if (closed == name) return;
  }
}

EditModel Importer::run(std::string_view html) {
  std::size_t at = 0;
  while (at < html.size()) {
    if (html[at] != '<') {
      std::size_t lt = html.find('<', at);
      if (lt == std::string_view::npos) lt = html.size();
      std::string_view raw = html.substr(at, lt - at);
      if (m_pres > 0)
        pre_text(raw);
      else
        text_run(raw, html.substr(lt));
      at = lt;
      continue;
    }
    std::string_view rest = html.substr(at);
    // Checked before the "<!" case, which would match too and end the comment at the first '>'
    // inside it.
    if (rest.starts_with("<!--")) {
      std::size_t end = html.find("-->", at + 4);
      // An unclosed comment swallows the rest of the input.
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    if (rest.starts_with("<!") || rest.starts_with("<?")) {
      std::size_t end = html.find('>', at);
      if (end == std::string_view::npos) break;
      at = end + 1;
      continue;
    }
    std::size_t gt = html.find('>', at);
    if (gt == std::string_view::npos) {
      // A '<' that never closes is not markup: the reader sees the rest as
      // it was written.
      m_text += html_decode_text(rest);
      break;
    }
    Tag tag = read_tag(html.substr(at + 1, gt - at - 1));
    at = gt + 1;
    if (tag.closing)
      close_tag(tag.name);
    else
      open_tag(tag, html, at);
  }

  // Ends marks whose elements were never closed, while m_text still holds the text.
  for (std::size_t kind = 0; kind < kKinds; ++kind) finish(static_cast<MarkKind>(kind));
  // A line feed just before the closing "pre" leaves an empty code line at the end, so
  // "<pre>a\n</pre>" should count one line. Text and kinds are shortened together to stay in step.
  if (m_line_kinds.size() > 1 && line_entry_kind(m_line_kinds.back()) == LineKind::code &&
      m_text.ends_with('\n') &&
      std::find(m_continued.begin(), m_continued.end(), m_line_kinds.size() - 1) ==
          m_continued.end()) {
    m_text.pop_back();
    m_line_kinds.pop_back();
  }
  for (uint16_t& entry : m_line_kinds) {
    if (line_entry_level(entry) > 3) entry = line_entry(line_entry_kind(entry), 3);
  }
  EditModel model;
  // Reads the length of m_text, so it has to come before the move.
  edit_record_change(model, 0, 0, m_text.size());
  model.text = std::move(m_text);
  model.anchor = model.caret = model.text.size();
  model.marks = std::move(m_marks);
  model.line_kinds = std::move(m_line_kinds);
  model.continued_lines = std::move(m_continued);
  model.rich = true;
  edit_normalize(model);
  return model;
}

// Names are matched with their case, and only those in the table are known.
std::optional<char32_t> named_reference(std::string_view name) {
  struct Named {
    std::string_view name;
    char32_t character;
  };
  static constexpr Named kNamed[] = {
      {"lt", '<'},        {"LT", '<'},       {"gt", '>'},       {"GT", '>'},
      {"amp", '&'},       {"AMP", '&'},      {"quot", '"'},     {"QUOT", '"'},
      {"apos", '\''},     {"nbsp", 0xA0},    {"NBSP", 0xA0},    {"copy", 0xA9},
      {"bull", 0x2022},   {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018},
      {"rsquo", 0x2019},  {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"colon", ':'},
      {"hellip", 0x2026}, {"Tab", '\t'},     {"NewLine", '\n'},
  };
  for (const Named& named : kNamed)
    if (named.name == name) return named.character;
  return std::nullopt;
}

// Accepts the decimal and the hexadecimal form: "#65" and "#x41" both give 'A'. Trailing
// characters, overflow, surrogates and values above 0x10FFFF give nullopt, and the caller then
// leaves the reference as written.
std::optional<char32_t> numeric_reference(std::string_view body) {
  if (body.empty() || body[0] != '#') return std::nullopt;
  body.remove_prefix(1);
  int base = 10;
  if (!body.empty() && (body[0] == 'x' || body[0] == 'X')) {
    base = 16;
    body.remove_prefix(1);
  }
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  if (body.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, base);
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  if (value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

// Decodes in one pass, so "&amp;lt;" becomes "&lt;" and not '<'. Anything unknown stays: "&lt;
// &foo;" gives "< &foo;".
std::string html_decode_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(at, amp - at));
    at = amp + 1;
    std::size_t end = amp + 1;
    // The search for ';' stops soon after 32 characters, so text full of '&' does not rescan its
    // whole rest each time.
    while (end < text.size() && end - amp <= 33 && text[end] != ';' && !is_ascii_space(text[end]))
      ++end;
    if (end >= text.size() || text[end] != ';' || end - amp - 1 > 32) {
      // Only the '&' is copied and reading resumes right behind it, so a reference later in the
      // skipped part is still found.
      out += '&';
      continue;
    }
    std::string_view body = text.substr(amp + 1, end - amp - 1);
    auto character = body.starts_with('#') ? numeric_reference(body) : named_reference(body);
    if (!character) {
      out += '&';
      continue;
    }
    kiv::append_utf8(out, *character);
    at = end + 1;
  }
  out.append(text.substr(at));
  return out;
}

// The first attribute with the name wins, in any letter case, and its value is returned decoded.
// Asked for "href", the text " class=a HREF = 'x&amp;y'" yields "x&y". An attribute without '=' is
// passed over as if absent.
std::optional<std::string> html_attr_value(std::string_view attributes, std::string_view name) {
  auto name_char = [](char c) { return is_alnum(c) || c == '-' || c == ':' || c == '_'; };
  std::size_t i = 0;
  while (i < attributes.size()) {
    if (!name_char(attributes[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < attributes.size() && name_char(attributes[i])) ++i;
    std::string_view attribute = attributes.substr(start, i - start);
    std::size_t j = i;
    while (j < attributes.size() && is_ascii_space(attributes[j])) ++j;
    if (j >= attributes.size() || attributes[j] != '=') continue;
    ++j;
    while (j < attributes.size() && is_ascii_space(attributes[j])) ++j;
    std::string_view value;
    if (j < attributes.size() && (attributes[j] == '"' || attributes[j] == '\'')) {
      std::size_t close = attributes.find(attributes[j], j + 1);
      // An unclosed quote takes the rest of the attributes as its value.
      if (close == std::string_view::npos) close = attributes.size();
      value = attributes.substr(j + 1, close - j - 1);
      // Continues behind the value, so that "href=" inside another attribute's quoted value is not
      // taken for an attribute.
      i = std::min(close + 1, attributes.size());
    } else {
      std::size_t end = j;
      while (end < attributes.size() && !is_ascii_space(attributes[end]) &&
             attributes[end] != '/' && attributes[end] != '>')
        ++end;
      value = attributes.substr(j, end - j);
      i = end;
    }
    if (equals_nocase(attribute, name)) return html_decode_text(value);
  }
  return std::nullopt;
}

// Decides by scheme, on a reduced copy without controls and white space, so "java\nscript:" is
// read as "javascript:" and refused. Only the first 64 remaining characters are looked at, and
// nothing left means refusal.
bool is_allowed_link_href(std::string_view href) {
  std::string reduced;
  std::size_t characters = 0;
  while (!href.empty() && characters < 64) {
    kiv::Utf8Step step = kiv::decode_utf8_step(href);
    if (!is_control(step.code_point) && !is_unicode_white_space(step.code_point)) {
      for (std::size_t i = 0; i < step.length; ++i) reduced += lower(href[i]);
      ++characters;
    }
    href.remove_prefix(step.length);
  }
  if (reduced.empty()) return false;
  std::size_t end = 0;
  while (end < reduced.size() && (is_alnum(reduced[end]) || reduced[end] == '+' ||
                                  reduced[end] == '-' || reduced[end] == '.'))
    ++end;
  // Without a ':' right after the leading scheme characters there is no scheme: "docs/a:b" stops
  // at the '/' and counts as relative.
  if (end >= reduced.size() || reduced[end] != ':') return true;  // relative
  std::string_view scheme = std::string_view(reduced).substr(0, end);
  return scheme == "tel" || scheme == "http" || scheme == "https" || scheme == "mailto";
}

EditModel import_html(std::string_view html) {
  // HTML from other programs may hold ill-formed UTF-8; the model's text is
  // always well formed.
  if (kiv::is_valid_utf8(html)) return Importer().run(html);
  // The mended copy must live until run returns, because the importer reads it through views.
  std::string mended = kiv::decode_utf8_lossy(html);
  EditModel model = Importer().run(mended);
  kiv::wipe_string(mended);
  return model;
}

}  // namespace oskel
