/*
 * Parses web addresses into a normalized WebUrl much as browsers do, writes them back as text, and
 * reads and writes form-encoded query strings. parse_web_url trims the input, reads the scheme,
 * cuts off fragment and query, then splits the rest into user info, host, port and path. The host
 * goes through parse_host, which settles on an IPv6 address, an IPv4 address or an ASCII domain
 * name. Each part is percent-encoded by its own set as it is stored, so WebUrl::serialize and
 * WebUrl::origin just join the pieces.
 */
#include "kiv-speech/providers/web_url.h"

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/utf8.h"

namespace kiv::speech {
namespace {

bool is_c0_or_space(unsigned char c) {
  return c <= 0x20;
}
bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Changes ASCII letters alone and doesn't depend on the locale.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The ports a URL may leave out. origin() also uses this table to decide which schemes have an
// origin, so adding a scheme here changes both.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Special schemes need a host and treat a backslash like a slash. "file" is one of them but has no
// default port.
bool is_special(std::string_view scheme) {
  return default_port(scheme).has_value() || scheme == "file";
}

// The parts of a URL with their own escaping rules. in_set escapes control and non-ASCII bytes in
// all of them, and c0 escapes nothing more.
enum class EncodeSet { c0, fragment, query, special_query, path, userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  // Settled before the lists below, which also keeps a zero byte from strchr: it would match the
  // end of the string.
  if (c < 0x20 || c > 0x7E) return true;
  auto any = [&](const char* chars) { return std::strchr(chars, static_cast<char>(c)) != nullptr; };
  switch (set) {
    case EncodeSet::c0:
      return false;
    case EncodeSet::fragment:
      return any(" \"<>`");
    case EncodeSet::query:
      return any(" \"#<>");
    case EncodeSet::special_query:
      return any(" \"#<>'");
    case EncodeSet::path:
      return any(" \"#<>?`{}");
    case EncodeSet::userinfo:
      return any(" \"#<>?`{}/:;=@[\\]^|");
  }
  return false;
}

// A "%" is in none of the sets, so escapes already in the text, such as "%20", are kept and not
// escaped twice.
void percent_encode_into(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // The unsigned value keeps the index into kHex between 0 and 15; a negative char would give a
    // negative index.
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

// Leaves a "%" without two hex digits after it as it stands, so "100%" is unchanged. The result
// can be invalid UTF-8, which is why the callers pass it through decode_utf8_lossy.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// --- hosts -------------------------------------------------------------------

std::optional<std::string> parse_ipv6(std::string_view inside) {
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET6, std::string(inside).c_str(), bytes.data()) != 1) return std::nullopt;
  std::array<unsigned, 8> pieces{};
  // inet_pton gives the bytes in network order, so the first of each pair is the high one.
  for (int i = 0; i < 8; ++i) pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  // Compress the first longest run of two or more zero pieces.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // Starting from a length of 1 leaves a single zero piece alone, and the strict comparison
    // keeps the first of two equally long runs.
    if (j - i > best_len) best = i, best_len = j - i;
    i = j;
  }
  std::string out = "[";
  char piece[8];
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // A run after the first piece needs one colon, because the piece before it has already
      // written the other.
      out += i == 0 ? "::" : ":";
      // The loop's own ++i makes up the last step past the run.
      i += best_len - 1;
      continue;
    }
    std::snprintf(piece, sizeof piece, "%x", pieces[i]);
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// The host's labels between dots, empty ones included.
std::vector<std::string_view> dot_parts(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool ends_in_number(std::string_view host) {
  std::vector<std::string_view> parts = dot_parts(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X'))
    return std::all_of(last.begin() + 2, last.end(), is_hex);
  return false;
}

// Reads one part of an IPv4 address in decimal, in octal after a leading "0" or in hex after "0x".
// So "010" is 8, "0x" alone is 0, and "08" is refused because 8 is no octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit;
    if (is_digit(c))
      digit = c - '0';
    else if (radix == 16 && is_hex(c))
      digit = lower(c) - 'a' + 10;
    else
      return std::nullopt;
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Capping the value keeps a long run of digits from wrapping round to a small number. The cap
    // lies above 2^32, the highest limit parse_ipv4 sets, so a capped value is still refused.
    if (value > (1ull << 40)) value = (1ull << 40);  // far past any valid address
  }
  return value;
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts = dot_parts(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // Also keeps the shift that computes the limit from going negative.
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 255) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// Plain ASCII names are just lowercased. Names with other characters or an "xn--" label go through
// ICU, which converts them and checks existing encoded labels.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  bool ascii = std::all_of(domain.begin(), domain.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && domain.find("xn--") == std::string::npos) {
    std::string out = domain;
    for (char& c : out) c = lower(c);
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
  if (U_FAILURE(status)) return std::nullopt;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  // Room for the encoded name. If it were still too short, ICU would report a failing status and
  // the host would be refused.
  std::string out(domain.size() * 4 + 64, '\0');
  int32_t length =
      uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                             static_cast<int32_t>(out.size()), &info, &status);
  uidna_close(idna);
  // Length and hyphen rules are not checked by the URL standard's lenient mode.
  constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Decodes percent escapes before judging the name, so "ex%61mple.com" gives "example.com".
std::optional<std::string> parse_host(std::string_view input) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  std::string domain = decode_utf8_lossy(percent_decode(input));
  std::optional<std::string> ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return std::nullopt;
  // Checked after decoding, because an escape can produce a delimiter: "a%2Fb" becomes "a/b" and
  // is refused. A "%" still present at this point is refused too.
  for (char c : *ascii) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || std::strchr("#%/:<>?@[\\]^|", c)) return std::nullopt;
  }
  // A host whose last label is a number has to be a valid IPv4 address, so "example.1" fails and
  // isn't kept as a domain name.
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// --- paths ---------------------------------------------------------------------

bool is_single_dot(std::string_view s) {
  return s == "." || s == "%2e" || s == "%2E";
}
// Escaped dots count as dots, so "%2E%2e" climbs one level just as ".." does.
bool is_double_dot(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = lower(c);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Splits at slashes and backslashes, resolves dot segments and escapes the rest. Empty segments
// are kept: "/a//b" stays as it is, and an empty text gives "/".
std::string parse_special_path(std::string_view text) {
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) text.remove_prefix(1);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find_first_of("/\\", start);
    bool last = end == std::string_view::npos;
    std::string_view raw = text.substr(start, last ? std::string_view::npos : end - start);
    if (is_double_dot(raw)) {
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end leaves an empty segment for the final slash: "/a/b/.." gives
      // "/a/" and not "/a".
      if (last) segments.emplace_back();
    } else if (is_single_dot(raw)) {
      if (last) segments.emplace_back();
    } else {
      std::string segment;
      percent_encode_into(segment, raw, EncodeSet::path);
      segments.push_back(std::move(segment));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const std::string& segment : segments) out += "/" + segment;
  return out.empty() ? "/" : out;
}

}  // namespace

// Returns nullopt for text without a valid scheme, for file URLs, and for special schemes with a
// missing or bad host or port. There is no base URL, so relative addresses fail as well.
std::optional<WebUrl> parse_web_url(std::string_view raw) {
  std::string cleaned = decode_utf8_lossy(raw);
  std::string_view text = cleaned;
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  // Tabs and line breaks are dropped even inside the address; spaces inside it stay and are
  // escaped or refused later.
  std::string input;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  WebUrl url;
  std::size_t colon = input.find(':');
  if (colon == std::string::npos || colon == 0 || !is_alpha(input[0])) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = input[i];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme += lower(c);
  }
  std::string_view rest = std::string_view(input).substr(colon + 1);

  // Fragment and query come off the end first.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment.emplace();
    percent_encode_into(*url.fragment, rest.substr(hash + 1), EncodeSet::fragment);
    rest = rest.substr(0, hash);
  }
  url.special = is_special(url.scheme);
  // Stores the query, if there is one, and shortens `part` to what stands before it. It reads
  // url.special, so that must be set first.
  auto take_query = [&](std::string_view& part) {
    if (std::size_t q = part.find('?'); q != std::string_view::npos) {
      url.query.emplace();
      percent_encode_into(*url.query, part.substr(q + 1),
                          url.special ? EncodeSet::special_query : EncodeSet::query);
      part = part.substr(0, q);
    }
  };

  if (!url.special || url.scheme == "file") {
    take_query(rest);
    if (url.scheme == "file") return std::nullopt;  // no provider speaks file URLs
    percent_encode_into(url.path, rest, EncodeSet::c0);
    return url;
  }

  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  std::size_t authority_end = rest.find_first_of("/\\?");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  take_query(rest);

  // The last "@" ends the user info, so "a@b@host" has the user name "a%40b". The first colon
  // splits name from password.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    if (authority.empty()) return std::nullopt;
    std::size_t split = userinfo.find(':');
    percent_encode_into(url.username, userinfo.substr(0, split), EncodeSet::userinfo);
    if (split != std::string_view::npos)
      percent_encode_into(url.password, userinfo.substr(split + 1), EncodeSet::userinfo);
  }
  std::string_view host_text = authority;
  std::size_t bracket_end = authority.rfind(']');
  std::size_t port_colon = authority.rfind(':');
  // A colon before the closing bracket belongs to an IPv6 address: "[::1]" has no port,
  // "[::1]:8080" has one.
  if (port_colon != std::string_view::npos &&
      (bracket_end == std::string_view::npos || port_colon > bracket_end)) {
    host_text = authority.substr(0, port_colon);
    std::string_view port_text = authority.substr(port_colon + 1);
    if (!std::all_of(port_text.begin(), port_text.end(), is_digit)) return std::nullopt;
    if (!port_text.empty()) {
      std::uint64_t port = 0;
      for (char c : port_text) {
        port = port * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so a long number is refused before it can overflow. Leading
        // zeros do no harm.
        if (port > 65535) return std::nullopt;
      }
      if (default_port(url.scheme) != port) url.port = static_cast<std::uint16_t>(port);
    }
  }
  if (host_text.empty()) return std::nullopt;
  url.host = parse_host(host_text);
  if (!url.host) return std::nullopt;
  url.path = parse_special_path(rest);
  return url;
}

// Joins the stored parts, which parsing has already escaped. An empty query or fragment that was
// present still writes its "?" or "#".
std::string WebUrl::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

// Scheme, host and a non-default port, without user info or path. URLs without a host or a known
// default port have no origin here.
std::optional<std::string> WebUrl::origin() const {
  if (!default_port(scheme) || !host) return std::nullopt;
  std::string out = scheme + "://" + *host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

// Splits first and decodes afterwards, so an escaped "&" or "=" stays part of its name or value.
// "a=1&&b" gives ("a", "1") and ("b", ""); a value may contain further "=" signs.
QueryPairs parse_form_query(std::string_view query) {
  QueryPairs pairs;
  auto decode = [](std::string_view text) {
    // Plus signs turn into spaces before the escapes are decoded, so "%2B" still comes out as a
    // real plus.
    std::string plus(text);
    for (char& c : plus)
      if (c == '+') c = ' ';
    return decode_utf8_lossy(percent_decode(plus));
  };
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    std::string_view part = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
    if (!part.empty()) {
      std::size_t eq = part.find('=');
      if (eq == std::string_view::npos)
        pairs.emplace_back(decode(part), "");
      else
        pairs.emplace_back(decode(part.substr(0, eq)), decode(part.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return pairs;
}

// Works byte by byte: "a b" becomes "a+b" and "é" becomes "%C3%A9". Pairs keep their order, and
// duplicate names are written again.
std::string serialize_form_query(const QueryPairs& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string& out, std::string_view text) {
    for (char ch : text) {
      auto c = static_cast<unsigned char>(ch);
      if (is_alpha(ch) || is_digit(ch) || ch == '*' || ch == '-' || ch == '.' || ch == '_')
        out += ch;
      else if (ch == ' ')
        out += '+';
      else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Each pair writes at least "=", so an empty `out` means that this is the first pair.
    if (!out.empty()) out += '&';
    encode(out, name);
    out += '=';
    encode(out, value);
  }
  return out;
}

}  // namespace kiv::speech
