// Build-time generator of the translation tables.
//
//   kiv_i18n_gen <data folder> <output.cpp> <language code>...   (English first)
//   kiv_i18n_gen --check <data folder> <language code>...
//
// Reads data/strings/<lang>.tsv ("key<TAB>text", sorted by key bytes, with \n,
// \t and \\ as the only escapes), data/names/<lang>.tsv, data/messages.txt and
// the two code lists, refuses anything that would ship a broken table, and
// writes one C++ source holding the sorted key array and, per language, one
// text blob with an offset table. Every problem found is printed, one a line.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_errors;

void error(const std::string& where, const std::string& what) {
  g_errors.push_back(where + ": " + what);
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : line) {
    if (c == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool unescape(const std::string& in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (i + 1 >= in.size()) return false;
    char n = in[++i];
    if (n == 'n')
      out += '\n';
    else if (n == 't')
      out += '\t';
    else if (n == '\\')
      out += '\\';
    else
      return false;
  }
  return true;
}

// The placeholder names a text holds, scanned exactly as the lookup fills them.
std::set<std::string> placeholders(std::string_view text) {
  std::set<std::string> names;
  std::size_t i = 0;
  while ((i = text.find('{', i)) != std::string_view::npos) {
    std::size_t j = i + 1;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
      ++j;
    if (j > i + 1 && j < text.size() && text[j] == '}') {
      names.emplace(text.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      i = i + 1;
    }
  }
  return names;
}

std::string join(const std::set<std::string>& s) {
  std::string out;
  for (const auto& n : s) out += (out.empty() ? "{" : " {") + n + "}";
  return out.empty() ? "none" : out;
}

struct Table {
  std::vector<std::string> keys;
  std::vector<std::string> texts;
};

bool read_strings(const std::string& path, Table& table) {
  std::string text;
  if (!read_file(path, text)) {
    error(path, "cannot be read");
    return false;
  }
  if (!valid_utf8(text)) error(path, "is not valid UTF-8");
  int n = 0;
  for (const auto& line : lines_of(text)) {
    ++n;
    std::string where = path + ":" + std::to_string(n);
    auto tab = line.find('\t');
    if (tab == std::string::npos) {
      error(where, "no tab between key and text");
      continue;
    }
    std::string key = line.substr(0, tab);
    std::string value;
    if (!unescape(line.substr(tab + 1), value)) error(where, "bad escape (only \\n \\t \\\\)");
    if (key.empty()) error(where, "empty key");
    if (value.empty()) error(where, "empty text for " + key);
    if (!table.keys.empty() && !(table.keys.back() < key))
      error(where, key == table.keys.back() ? "duplicate key " + key
                                            : "key " + key + " is out of byte order");
    table.keys.push_back(key);
    table.texts.push_back(value);
  }
  return true;
}

struct Names {
  std::string short_pattern, year_pattern, open_text, close_text;
  std::vector<std::string> months;
  std::map<std::string, std::string> languages, regions;
  std::vector<std::pair<std::string, std::string>> overrides;
};

void read_names(const std::string& path, const std::vector<std::string>& language_codes,
                const std::vector<std::string>& region_codes, Names& names) {
  std::string text;
  if (!read_file(path, text)) {
    error(path, "cannot be read");
    return;
  }
  if (!valid_utf8(text)) error(path, "is not valid UTF-8");
  int n = 0;
  for (const auto& line : lines_of(text)) {
    ++n;
    std::string where = path + ":" + std::to_string(n);
    if (line.empty() || line[0] == '#') continue;
    auto f = split(line, '\t');
    const std::string& kind = f[0];
    if (kind == "date.short" && f.size() == 2) {
      names.short_pattern = f[1];
    } else if (kind == "date.year" && f.size() == 2) {
      names.year_pattern = f[1];
    } else if (kind == "months" && f.size() == 13) {
      names.months.assign(f.begin() + 1, f.end());
    } else if (kind == "brackets" && f.size() == 3) {
      names.open_text = f[1];
      names.close_text = f[2];
    } else if (kind == "language" && f.size() == 3) {
      if (!names.languages.emplace(f[1], f[2]).second) error(where, "duplicate language " + f[1]);
    } else if (kind == "region" && f.size() == 3) {
      if (f[2].empty()) error(where, "empty region name " + f[1]);
      if (!names.regions.emplace(f[1], f[2]).second) error(where, "duplicate region " + f[1]);
    } else if (kind == "override" && f.size() == 3) {
      if (f[2].empty()) error(where, "empty override " + f[1]);
      if (!names.overrides.empty() && !(names.overrides.back().first < f[1]))
        error(where, "override " + f[1] + " is out of byte order or repeated");
      names.overrides.emplace_back(f[1], f[2]);
    } else {
      error(where, "unknown or malformed line");
    }
  }
  if (names.short_pattern.empty() || names.year_pattern.empty())
    error(path, "date patterns missing");
  if (names.months.size() != 12) error(path, "twelve month names needed");
  if (names.open_text.empty() || names.close_text.empty()) error(path, "brackets missing");
  for (const auto& c : language_codes)
    if (!names.languages.count(c)) error(path, "no line for language " + c);
  for (const auto& c : region_codes)
    if (!names.regions.count(c)) error(path, "no name for region " + c);
  if (names.languages.size() != language_codes.size()) error(path, "unknown language code listed");
  if (names.regions.size() != region_codes.size()) error(path, "unknown region code listed");
  for (const auto& [code, name] : names.languages) {
    if (!name.empty()) continue;
    bool covered = std::any_of(names.overrides.begin(), names.overrides.end(),
                               [&](const auto& o) { return o.first == code; });
    if (!covered) error(path, "language " + code + " has neither a name nor an override");
  }
}

std::vector<std::string> read_list(const std::string& path) {
  std::string text;
  if (!read_file(path, text)) {
    error(path, "cannot be read");
    return {};
  }
  std::vector<std::string> list;
  for (const auto& l : lines_of(text))
    if (!l.empty() && l[0] != '#') list.push_back(l);
  for (std::size_t i = 1; i < list.size(); ++i)
    if (!(list[i - 1] < list[i])) error(path, "entry " + list[i] + " out of byte order");
  return list;
}

std::string literal(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '?') {
      out += "\\?";  // never let "??x" read as a trigraph
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string sv(std::string_view s) {
  return "std::string_view{" + literal(s) + ", " + std::to_string(s.size()) + "}";
}

}  // namespace

int main(int argc, char** argv) {
  bool check_only = argc > 1 && std::string(argv[1]) == "--check";
  int first_lang = 3;
  if (argc < first_lang + 1) {
    std::cerr << "usage: kiv_i18n_gen <data> <out.cpp> <lang>... | --check <data> <lang>...\n";
    return 2;
  }
  std::string data = argv[check_only ? 2 : 1];
  std::string out_path = check_only ? "" : argv[2];
  std::vector<std::string> langs(argv + first_lang, argv + argc);

  auto language_codes = read_list(data + "/language_codes.txt");
  auto region_codes = read_list(data + "/region_codes.txt");
  auto message_keys = read_list(data + "/messages.txt");

  std::vector<Table> tables(langs.size());
  std::vector<Names> names(langs.size());
  for (std::size_t l = 0; l < langs.size(); ++l) {
    read_strings(data + "/strings/" + langs[l] + ".tsv", tables[l]);
    read_names(data + "/names/" + langs[l] + ".tsv", language_codes, region_codes, names[l]);
  }
  const Table& en = tables[0];
  for (std::size_t l = 1; l < langs.size(); ++l) {
    const Table& t = tables[l];
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < t.keys.size(); ++i) at[t.keys[i]] = i;
    for (std::size_t i = 0; i < en.keys.size(); ++i) {
      auto it = at.find(en.keys[i]);
      if (it == at.end()) {
        error(langs[l], "missing key " + en.keys[i]);
        continue;
      }
      auto want = placeholders(en.texts[i]);
      auto have = placeholders(t.texts[it->second]);
      if (want != have)
        error(langs[l],
              en.keys[i] + " has placeholders " + join(have) + ", English has " + join(want));
      at.erase(it);
    }
    for (const auto& [k, i] : at) error(langs[l], "key " + k + " is not an English key");
  }

  // The message table maps the English texts that lower layers report back to
  // their keys; every message must be exactly one key's English text.
  std::vector<std::pair<std::string, std::string>> messages;
  for (const auto& key : message_keys) {
    auto it = std::lower_bound(en.keys.begin(), en.keys.end(), key);
    if (it == en.keys.end() || *it != key) {
      error("messages.txt", "key " + key + " has no English text");
      continue;
    }
    messages.emplace_back(en.texts[it - en.keys.begin()], key);
  }
  std::sort(messages.begin(), messages.end());
  for (std::size_t i = 1; i < messages.size(); ++i)
    if (messages[i - 1].first == messages[i].first)
      error("messages.txt",
            messages[i - 1].second + " and " + messages[i].second + " share one English text");

  if (!g_errors.empty()) {
    for (const auto& e : g_errors) std::cerr << "kiv_i18n_gen: " << e << "\n";
    return 1;
  }
  if (check_only) return 0;

  std::ostringstream o;
  o << "// Generated by kiv_i18n_gen from kiv-i18n/data. Do not edit.\n"
       "#include \"tables.h\"\n\nnamespace kiv::i18n::detail {\n\n"
       "using namespace std::string_view_literals;\n\n";
  o << "const std::size_t kKeyCount = " << en.keys.size() << ";\n";
  o << "const std::string_view kKeys[] = {\n";
  for (const auto& k : en.keys) o << "    " << literal(k) << "sv,\n";
  o << "};\n\n";
  for (std::size_t l = 0; l < langs.size(); ++l) {
    const Table& t = tables[l];
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < t.keys.size(); ++i) at[t.keys[i]] = i;
    std::string blob;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const auto& k : en.keys) {
      const std::string& text = t.texts[at[k]];
      spans.emplace_back(blob.size(), text.size());
      blob += text;
    }
    o << "static const char kBlob_" << langs[l] << "[] =\n";
    std::size_t pos = 0;
    while (pos < blob.size()) {
      // Split on a UTF-8 lead byte so each literal stays valid text.
      std::size_t end = std::min(blob.size(), pos + 2000);
      while (end < blob.size() && (static_cast<unsigned char>(blob[end]) & 0xC0) == 0x80) ++end;
      o << "    " << literal(std::string_view(blob).substr(pos, end - pos)) << "\n";
      pos = end;
    }
    if (blob.empty()) o << "    \"\"";
    o << ";\nstatic const TextSpan kSpans_" << langs[l] << "[] = {\n";
    for (auto [off, size] : spans) o << "    {" << off << "u, " << size << "u},\n";
    o << "};\n\n";
  }
  o << "const Column kColumns[] = {\n";
  for (const auto& l : langs) o << "    {kBlob_" << l << ", kSpans_" << l << "},\n";
  o << "};\n\n";
  o << "const std::size_t kMessageCount = " << messages.size() << ";\n";
  o << "const MessageEntry kMessages[] = {\n";
  for (const auto& [m, k] : messages) o << "    {" << sv(m) << ", " << literal(k) << "sv},\n";
  o << "};\n\n";
  o << "const std::size_t kLanguageCodeCount = " << language_codes.size() << ";\n";
  o << "const std::string_view kLanguageCodeList[] = {";
  for (const auto& c : language_codes) o << literal(c) << "sv, ";
  o << "};\n";
  o << "const std::size_t kRegionCodeCount = " << region_codes.size() << ";\n";
  o << "const std::string_view kRegionCodeList[] = {";
  for (const auto& c : region_codes) o << literal(c) << "sv, ";
  o << "};\n\n";
  for (std::size_t l = 0; l < langs.size(); ++l) {
    const Names& n = names[l];
    const std::string& id = langs[l];
    o << "static const std::string_view kMonths_" << id << "[] = {";
    for (const auto& m : n.months) o << sv(m) << ", ";
    o << "};\nstatic const std::string_view kLanguageNames_" << id << "[] = {\n";
    for (const auto& c : language_codes) o << "    " << sv(n.languages.at(c)) << ",\n";
    o << "};\nstatic const std::string_view kRegionNames_" << id << "[] = {\n";
    for (const auto& c : region_codes) o << "    " << sv(n.regions.at(c)) << ",\n";
    o << "};\nstatic const NameEntry kOverrides_" << id << "[] = {\n";
    for (const auto& [tag, name] : n.overrides)
      o << "    {" << sv(tag) << ", " << sv(name) << "},\n";
    o << "};\n\n";
  }
  o << "const IntlData kIntl[] = {\n";
  for (std::size_t l = 0; l < langs.size(); ++l) {
    const Names& n = names[l];
    const std::string& id = langs[l];
    o << "    {" << sv(n.short_pattern) << ", " << sv(n.year_pattern) << ", kMonths_" << id
      << ", kLanguageNames_" << id << ", kRegionNames_" << id << ", " << sv(n.open_text) << ", "
      << sv(n.close_text) << ", kOverrides_" << id << ", " << n.overrides.size() << "},\n";
  }
  o << "};\n\n}  // namespace kiv::i18n::detail\n";

  std::string tmp = out_path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary);
    out << o.str();
    if (!out) {
      std::cerr << "kiv_i18n_gen: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0) {
    std::cerr << "kiv_i18n_gen: cannot rename " << tmp << "\n";
    return 1;
  }
  return 0;
}
