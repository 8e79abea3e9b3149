/*
 * Filters HTML text in one left-to-right pass, copying text between tags as it stands and
 * dropping, rewriting or escaping what follows each '<'. Tags are parsed into a name and the
 * attributes that passed the URL, srcset or CSS checks, then written out again in a uniform form.
 * The checks look at decoded and normalised copies, while the output carries the value as written.
 * Filtering works by lists of names to drop, so an unlisted element or attribute name goes
 * through. A tag, comment or dropped element that never closes ends the output at that point.
 */
#include "oskel/html_sanitize.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/utf8.h"

namespace oskel {

namespace {

struct HtmlAttribute {
  std::string name;
  // A view into the text being parsed, which must outlive the tag. No value at all is written back
  // as a bare name, an empty one as ="".
  std::optional<std::string_view> value;  // as written, not decoded
};

struct HtmlTag {
  std::string name;
  std::vector<HtmlAttribute> attributes;
  bool self_closing = false;
  // Counted from the start of the whole input, not of the tag, so the main loop can continue from
  // it directly.
  std::size_t end = 0;  // just after the closing '>'
};

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
  return is_letter(c) || is_digit(c);
}
bool is_hex(char c) {
  return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
bool is_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
// Changes ASCII letters only, without regard to locale, so bytes of multi-byte UTF-8 characters
// stay intact.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

template <std::size_t N>
bool among(std::string_view name, const std::array<std::string_view, N>& names) {
  // The comparison is exact, so callers pass names that are already lowered.
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The text up to the matching end tag goes too. "style" is listed here, but sanitize_html puts it
// back when its content passes the CSS checks.
constexpr std::array<std::string_view, 15> kDropWithContent = {
    "svg",    "xml",     "math",     "style",    "script",   "iframe",   "object",     "applet",
    "portal", "noembed", "noscript", "noframes", "template", "frameset", "fencedframe"};
// Only the tags vanish; what stands between them is filtered like the rest of the input.
constexpr std::array<std::string_view, 12> kDropTagOnly = {
    "xmp",   "base",  "link",  "meta",    "form",     "embed",
    "frame", "param", "title", "listing", "textarea", "plaintext"};
// "src" is not listed because keep_attribute also lets it hold data: images; "srcset" needs
// splitting first.
constexpr std::array<std::string_view, 16> kUrlAttributes = {
    "href",     "cite",     "data",       "ping",      "icon",    "poster",
    "lowsrc",   "dynsrc",   "profile",    "classid",   "archive", "longdesc",
    "codebase", "manifest", "xlink:href", "background"};

struct NamedReference {
  std::string_view name;
  char character;
};
// Names are in lower case because the lookup lowers the reference first.
constexpr std::array<NamedReference, 24> kReferences = {{
    {"lt", '<'},     {"gt", '>'},     {"tab", '\t'},   {"sol", '/'},      {"amp", '&'},
    {"num", '#'},    {"lpar", '('},   {"rpar", ')'},   {"nvlt", '<'},     {"nvgt", '>'},
    {"quot", '"'},   {"apos", '\''},  {"nbsp", ' '},   {"semi", ';'},     {"plus", '+'},
    {"bsol", '\\'},  {"colon", ':'},  {"grave", '`'},  {"comma", ','},    {"period", '.'},
    {"commat", '@'}, {"equals", '='}, {"dollar", '$'}, {"newline", '\n'},
}};

// Character references replaced, for the checks only.
std::string decode_html_references(std::string_view value) {
  // One pass, and replaced text is not decoded again: "&amp;lt;" gives "&lt;".
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '&') {
      out += value[i++];
      continue;
    }
    // The run takes as many letters, digits and '#' as follow. A named reference must match the
    // whole run, so "&ltx" is left alone.
    std::size_t run_end = i + 1;
    while (run_end < value.size() && (value[run_end] == '#' || is_alnum(value[run_end]))) ++run_end;
    std::string_view run = value.substr(i + 1, run_end - i - 1);
    // Zero can mean "nothing replaced" because a replaced reference ends at index 2 or later.
    std::size_t after = 0;  // where copying goes on after a replaced reference
    if (!run.empty() && run[0] != '#') {
      std::string name = lowered(run);
      auto found = std::find_if(kReferences.begin(), kReferences.end(),
                                [&](const NamedReference& r) { return r.name == name; });
      if (found != kReferences.end()) {
        out += found->character;
        after = run_end;
      }
    } else if (!run.empty()) {
      bool hex = run.size() > 1 && (run[1] == 'x' || run[1] == 'X');
      // Both are indexes into run, where run[0] is '#'; the digits start after that or after the
      // 'x'.
      std::size_t digits = hex ? 2 : 1, digits_end = digits;
      while (digits_end < run.size() && (hex ? is_hex(run[digits_end]) : is_digit(run[digits_end])))
        ++digits_end;
      if (digits_end > digits) {
        std::uint64_t code = 0;
        bool too_large = false;
        for (std::size_t d = digits; d < digits_end; ++d) {
          char c = run[d];
          unsigned digit = is_digit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
          code = code * (hex ? 16 : 10) + digit;
          // Holding the value at 2^32 keeps the next multiplication within 64 bits however many
          // digits follow; too_large remembers that the number is unusable.
          if (code > 0xFFFFFFFFu) too_large = true, code = 0xFFFFFFFFu + std::uint64_t{1};
        }
        bool bad = too_large || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF);
        kiv::append_utf8(out, bad ? kiv::kReplacementCharacter : static_cast<char32_t>(code));
        // Goes on after the last digit, not after the run. In "&#106avascript" the digits stop
        // before 'a', so 106 becomes 'j' and "avascript" is copied as text, which gives
        // "javascript".
        after = i + 1 + digits_end;
      }
    }
    // An unknown reference keeps its '&', and the rest of the run is copied as ordinary
    // characters. is_safe_url relies on seeing that '&'.
    if (after == 0) {
      out += '&';
      ++i;
      continue;
    }
    i = after;
    // The semicolon is optional, as browsers also accept many references without it.
    if (i < value.size() && value[i] == ';') ++i;
  }
  return out;
}

bool is_stripped(char32_t c) {
  if (c < 0x21 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Control and white-space characters removed, ASCII letters lowered.
std::string strip_and_lower(std::string_view text) {
  // Browsers ignore tabs and line breaks inside a URL, so "java", a line break and "script:" must
  // compare as "javascript:". The loop needs step.length to be at least 1 to finish.
  std::string out;
  while (!text.empty()) {
    kiv::Utf8Step step = kiv::decode_utf8_step(text);
    if (!is_stripped(step.code_point)) {
      if (step.valid) {
        for (std::size_t i = 0; i < step.length; ++i) out += lower(text[i]);
      } else {
        // Malformed bytes are replaced by the decoder's code point, so they don't reach the
        // comparison raw.
        kiv::append_utf8(out, step.code_point);
      }
    }
    text.remove_prefix(step.length);
  }
  return out;
}

bool is_safe_url(std::string_view value, bool data_images) {
  std::string url = strip_and_lower(decode_html_references(value));
  std::size_t colon = url.find(':');
  std::size_t separator = url.find_first_of("/?#&");
  // No scheme: either there is no colon, or one of /?#& comes before it, as in "/a:b". A missing
  // separator is npos and so never counts as earlier.
  if (colon == std::string::npos || separator < colon) {
    if (url.starts_with("//") || url.starts_with("\\\\")) return false;
    // An '&' left after decoding may be a reference that a browser would read as a colon, so it
    // refuses the value. Without a colon the whole value is searched.
    return url.substr(0, colon).find('&') == std::string::npos;
  }
  std::string_view scheme = std::string_view(url).substr(0, colon);
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel" ||
      scheme == "cid")
    return true;
  if (scheme != "data" || !data_images || !url.starts_with("data:image/")) return false;
  // 11 is the length of "data:image/".
  std::string_view type = std::string_view(url).substr(11);
  for (std::string_view image : {"png", "jpeg", "jpg", "gif", "webp"}) {
    // The type must end right there: "png;base64,..." has ';' at index 3 and passes, while
    // "pngx,..." does not.
    if (type.size() > image.size() && type.starts_with(image) &&
        (type[image.size()] == ';' || type[image.size()] == ','))
      return true;
  }
  return false;
}

bool css_tokens_ok(std::string_view text) {
  // With white space gone, "url (" is found as "url(". A backslash is refused outright because CSS
  // escapes could spell the other tokens.
  std::string css = strip_and_lower(text);
  for (std::string_view token :
       {"expression(", "javascript:", "vbscript:", "data:", "@import", "url(", "image-set(",
        "behavior:", "-moz-binding", "</", "\\", "<"}) {
    if (css.find(token) != std::string::npos) return false;
  }
  return true;
}

bool is_safe_css(std::string_view text) {
  std::string without;
  std::size_t at = 0;
  for (;;) {
    std::size_t open = text.find("/*", at);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find("*/", open + 2);
    if (close == std::string_view::npos) return false;
    without.append(text.substr(at, open - at));
    at = close + 2;
  }
  without.append(text.substr(at));
  return css_tokens_ok(text) && css_tokens_ok(without);
}

bool is_safe_srcset(std::string_view value) {
  // list is a view into decoded, so decoded must stay alive for the whole function.
  std::string decoded = decode_html_references(value);
  std::string_view list = decoded;
  while (!list.empty() && is_space(list.front())) list.remove_prefix(1);
  while (!list.empty() && is_space(list.back())) list.remove_suffix(1);
  if (list.empty()) return false;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (is_space(list[i]) || list[i] == ',')) ++i;
    if (i >= list.size()) break;
    std::size_t end = i;
    // A data: URL has a comma of its own before the payload; stepping past it keeps the URL in one
    // piece.
    if (starts_with_nocase(list.substr(i), "data:")) {
      end = list.find(',', i);
      end = end == std::string_view::npos ? list.size() : end + 1;
    }
    while (end < list.size() && !is_space(list[end]) && list[end] != ',') ++end;
    if (!is_safe_url(list.substr(i, end - i), true)) return false;
    // Skips the descriptor. In "a.png 1x, b.png 2x" the first URL ends at 5 and the comma is at 8,
    // where the next round starts.
    std::size_t comma = list.find(',', end);
    i = comma == std::string_view::npos ? list.size() : comma;
  }
  return true;
}

bool keep_attribute(const HtmlAttribute& attribute) {
  const std::string& name = attribute.name;
  bool plain_name = std::all_of(name.begin(), name.end(), [](char c) {
    return is_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_';
  });
  if (!plain_name) return false;
  // A one-character name matches none of the names tested below, so its value is not looked at.
  if (name.size() == 1) return true;
  std::string_view value = attribute.value.value_or("");
  // The "on" prefix covers event handlers such as onclick without listing them.
  if (name.starts_with("on") || name == "http-equiv" || name == "formaction" || name == "srcdoc" ||
      name == "action")
    return false;
  if (among(name, kUrlAttributes)) return is_safe_url(value, false);
  if (name == "src") return is_safe_url(value, true);
  if (name == "srcset") return is_safe_srcset(value);
  // References can hide CSS tokens from a check of the raw value, so both forms must pass.
  if (name == "style") return is_safe_css(value) && is_safe_css(decode_html_references(value));
  return true;
}

// Reads a tag from its name (just after "<" or "</").
std::optional<HtmlTag> parse_html_tag(std::string_view html, std::size_t at) {
  HtmlTag tag;
  std::size_t i = at;
  while (i < html.size() &&
         (is_alnum(html[i]) || html[i] == '-' || html[i] == ':' || html[i] == '_'))
    ++i;
  tag.name = lowered(html.substr(at, i - at));
  for (;;) {
    // Stays true only if '/' is the last character before '>': "<br/>" is self-closing, "<br/ >"
    // is not.
    bool slash = false;
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) slash = html[i++] == '/';
    if (i >= html.size()) return std::nullopt;
    if (html[i] == '>') {
      tag.self_closing = slash;
      tag.end = i + 1;
      return tag;
    }
    std::size_t name_start = i;
    // A stray '=' becomes a name of its own, which keep_attribute drops. Left unread, it would
    // give an empty name, which keep_attribute lets through.
    if (html[i] == '=') {
      ++i;
    } else {
      while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '=' &&
             html[i] != '>')
        ++i;
    }
    HtmlAttribute attribute{lowered(html.substr(name_start, i - name_start)), std::nullopt};
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        // A '>' inside quotes belongs to the value and does not end the tag.
        std::size_t close = html.find(html[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        attribute.value = html.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        // An unquoted value may contain '/', so "<a href=/x/>" has the value "/x/" and is not
        // self-closing.
        std::size_t value_start = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
        attribute.value = html.substr(value_start, i - value_start);
      }
    }
    if (keep_attribute(attribute)) tag.attributes.push_back(std::move(attribute));
  }
}

void write_start_tag(const HtmlTag& tag, std::string& out) {
  out += '<';
  out += tag.name;
  for (const HtmlAttribute& attribute : tag.attributes) {
    out += ' ';
    out += attribute.name;
    if (!attribute.value) continue;
    out += "=\"";
    // Values are put in double quotes whatever they had before, so a '"' from a single-quoted
    // value must be escaped. '&' is left alone because the value was never decoded.
    for (char c : *attribute.value) {
      if (c == '"')
        out += "&quot;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else
        out += c;
    }
    out += '"';
  }
  if (tag.self_closing) out += " /";
  out += '>';
}

// Where the end tag "</name" of a dropped element starts, or none.
std::optional<std::size_t> find_end_tag(std::string_view html, std::size_t from,
                                        std::string_view name) {
  for (;;) {
    std::size_t at = html.find("</", from);
    if (at == std::string_view::npos) return std::nullopt;
    // The character after the name must not continue it, or "</styles>" would end a "style"
    // element. The index may lie past the end of the text, hence the size test.
    std::size_t after = at + 2 + name.size();
    if (starts_with_nocase(html.substr(at + 2), name) &&
        (after >= html.size() || !(is_alnum(html[after]) || html[after] == '-' ||
                                   html[after] == ':' || html[after] == '_')))
      return at;
    from = at + 1;
  }
}

// The comment that starts at `at` ("<!--"); where it ends, or none.
std::optional<std::size_t> comment_end(std::string_view html, std::size_t at) {
  std::string_view rest = html.substr(at);
  if (rest.size() == 4) return std::nullopt;
  // Browsers treat "<!-->" and "<!--->" as complete, empty comments. The search below starts after
  // "<!--" and would run on to a later "-->", swallowing text that a browser shows.
  if (rest.starts_with("<!-->")) return at + 5;
  if (rest.starts_with("<!--->")) return at + 6;
  std::size_t dashes = html.find("-->", at + 4), bang = html.find("--!>", at + 4);
  if (dashes == std::string_view::npos && bang == std::string_view::npos) return std::nullopt;
  // The earlier terminator wins; npos is the largest value, so a missing one loses.
  if (bang < dashes) return bang + 4;
  return dashes + 3;
}

}  // namespace

std::string sanitize_html(std::string_view input) {
  // The limit applies to the input, cut at a character boundary; escaping can still make the
  // output longer.
  if (input.size() > kMaxSanitizedHtml)
    input = input.substr(0, kiv::utf8_boundary_at_or_before(input, kMaxSanitizedHtml));
  // Declared outside the block because input, and the views taken from it later, point into this
  // string.
  std::string without_nul;
  if (input.find('\0') != std::string_view::npos) {
    without_nul.reserve(input.size());
    for (char c : input)
      if (c != '\0') without_nul += c;
    input = without_nul;
  }
  const std::string_view html = input;
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  for (;;) {
    std::size_t lt = html.find('<', at);
    if (lt == std::string_view::npos) {
      out.append(html.substr(at));
      return out;
    }
    out.append(html.substr(at, lt - at));
    std::string_view rest = html.substr(lt);
    // NUL characters are already gone, so '\0' here means that '<' is the last character; it ends
    // up as "&lt;".
    char next = rest.size() > 1 ? rest[1] : '\0';
    if (rest.starts_with("<!--")) {
      auto end = comment_end(html, lt);
      if (!end) return out;
      at = *end;
    } else if (starts_with_nocase(rest, "<![CDATA[")) {
      // Tested before the general "<!" case, which would stop at the first '>' inside the section.
      // 9 is the length of "<![CDATA[".
      std::size_t end = html.find("]]>", lt + 9);
      if (end == std::string_view::npos) return out;
      at = end + 3;
    } else if (next == '!' || next == '?' ||
               (next == '/' && (rest.size() == 2 || !is_letter(rest[2])))) {
      std::size_t end = html.find('>', lt + 1);
      if (end == std::string_view::npos) return out;
      at = end + 1;
    } else if (next == '/') {
      auto tag = parse_html_tag(html, lt + 2);
      if (!tag) return out;
      // End tags are written with their name only and are not matched against start tags.
      if (!among(tag->name, kDropWithContent) && !among(tag->name, kDropTagOnly)) {
        out += "</";
        out += tag->name;
        out += '>';
      }
      at = tag->end;
    } else if (is_letter(next)) {
      auto tag = parse_html_tag(html, lt + 1);
      if (!tag) return out;
      at = tag->end;
      if (among(tag->name, kDropTagOnly)) continue;
      if (!among(tag->name, kDropWithContent)) {
        write_start_tag(*tag, out);
        continue;
      }
      // Nesting is not counted: the first matching end tag closes the element, and a leftover one
      // is dropped by the end tag branch. The search also runs for "<svg/>".
      auto end_tag = find_end_tag(html, tag->end, tag->name);
      if (!end_tag) return out;
      std::size_t gt = html.find('>', *end_tag);
      if (gt == std::string_view::npos) return out;
      std::string_view content = html.substr(tag->end, *end_tag - tag->end);
      // The content is copied unescaped, which depends on is_safe_css refusing '<'.
      if (tag->name == "style" && !tag->self_closing && is_safe_css(content) &&
          is_safe_css(decode_html_references(content))) {
        write_start_tag(*tag, out);
        out.append(content);
        out += "</style>";
      }
      at = gt + 1;
    } else {
      out += "&lt;";
      at = lt + 1;
    }
  }
}

}  // namespace oskel
