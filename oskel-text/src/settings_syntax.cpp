/*
 * Parses two kinds of comma-separated text: four-character tags with optional values, and font
 * family lists. Both parsers cut the text with split_list, trim each part and skip what they
 * cannot read, so malformed input shortens the result instead of failing. The helpers pass views
 * into the input, while the returned entries own their strings.
 */
#include "oskel-text/settings_syntax.h"

#include <array>
#include <cctype>

#include "oskel-text/sfnt.h"

namespace oskel {

namespace {

// The casts matter because std::isspace is undefined for negative char values, which bytes above
// 0x7f can be.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(uint8_t(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(uint8_t(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits at commas outside quotes.
std::vector<std::string_view> split_list(std::string_view text) {
  // The result has one part more than there are commas outside quotes, and parts may be empty. An
  // unclosed quote takes the rest of the text into its part.
  std::vector<std::string_view> parts;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Accepts text wrapped in one matching pair and nothing else. The length check stops a lone quote
// from serving as both ends, and a further quote of the same kind inside is refused.
std::optional<std::string_view> quoted(std::string_view s) {
  if (s.size() < 2) return std::nullopt;
  char q = s.front();
  if ((q != '"' && q != '\'') || s.back() != q) return std::nullopt;
  std::string_view inner = s.substr(1, s.size() - 2);
  if (inner.find(q) != std::string_view::npos) return std::nullopt;
  return inner;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

}  // namespace

// Input of "wght" 700, liga gives wght with the value 700 and liga with no value. Order and
// duplicates are kept for the caller to settle.
std::vector<SettingEntry> parse_settings(std::string_view text) {
  std::vector<SettingEntry> out;
  for (std::string_view part : split_list(text)) {
    part = trim(part);
    if (part.empty()) continue;
    std::string_view tag_text;
    std::string_view rest;
    if (part.front() == '"' || part.front() == '\'') {
      size_t close = part.find(part.front(), 1);
      if (close == std::string_view::npos) continue;
      tag_text = part.substr(1, close - 1);
      rest = trim(part.substr(close + 1));
    } else {
      size_t space = part.find_first_of(" \t");
      // Without a space the position is npos, and substr then takes the whole part.
      tag_text = part.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view{} : trim(part.substr(space));
    }
    if (tag_text.size() != 4) continue;
    bool printable = true;
    // Bytes above 0x7f fail whether char is signed or not: they are either negative or greater
    // than 0x7e.
    for (char c : tag_text) printable &= c >= 0x20 && c <= 0x7e;
    if (!printable) continue;
    SettingEntry e;
    e.tag = font_tag(tag_text);
    if (!rest.empty()) e.value = std::string(rest);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<FamilyEntry> parse_family_list(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, GenericFamily>, 13> kGenerics{{
      {"serif", GenericFamily::Serif},
      {"sans-serif", GenericFamily::SansSerif},
      {"monospace", GenericFamily::Monospace},
      {"cursive", GenericFamily::Cursive},
      {"fantasy", GenericFamily::Fantasy},
      {"system-ui", GenericFamily::SystemUi},
      {"ui-serif", GenericFamily::UiSerif},
      {"ui-sans-serif", GenericFamily::UiSansSerif},
      {"ui-monospace", GenericFamily::UiMonospace},
      {"ui-rounded", GenericFamily::UiRounded},
      {"emoji", GenericFamily::Emoji},
      {"math", GenericFamily::Math},
      {"fangsong", GenericFamily::FangSong},
  }};
  std::vector<FamilyEntry> out;
  for (std::string_view part : split_list(text)) {
    part = trim(part);
    if (part.empty()) continue;
    // Quoted text is handled before the generic words, so "serif" in quotes is a family name while
    // bare serif is the generic.
    if (auto inner = quoted(part)) {
      if (!inner->empty()) out.push_back(FamilyEntry::named(std::string(*inner)));
      continue;
    }
    if (part.front() == '"' || part.front() == '\'') continue;  // unbalanced quote
    bool generic = false;
    for (auto [word, kind] : kGenerics)
      if (ascii_iequal(part, word)) {
        out.push_back({{}, kind});
        generic = true;
        break;
      }
    if (generic) continue;
    // Unquoted names: identifiers separated by single spaces.
    std::string name;
    // A gap is remembered and written just before the next character, so a run of spaces or tabs
    // inside a name becomes one space.
    bool space = false;
    for (char c : part) {
      if (std::isspace(uint8_t(c))) {
        space = true;
        continue;
      }
      if (space && !name.empty()) name.push_back(' ');
      space = false;
      name.push_back(c);
    }
    out.push_back(FamilyEntry::named(std::move(name)));
  }
  return out;
}

}  // namespace oskel
