#include "kiv-os/selection_images.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "base/utf8.h"
#include "http/fetch.h"
#include "http/url.h"
#include "kiv-os/display_session.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::os {
namespace {

constexpr std::size_t kMaxCandidates = 8;
constexpr double kTinyImage = 32;

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t index = 0; index < prefix.size(); ++index)
    if (lower(text[index]) != lower(prefix[index])) return false;
  return true;
}

std::size_t find_ci(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at)
    if (starts_with_ci(text.substr(at), needle)) return at;
  return std::string_view::npos;
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_html_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool is_visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}
bool is_header_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string decode_entities(std::string_view text, bool in_text) {
  std::string out(text);
  if (in_text) replace_all(out, "&nbsp;", " ");
  replace_all(out, "&quot;", "\"");
  replace_all(out, "&#39;", "'");
  replace_all(out, "&apos;", "'");
  replace_all(out, "&lt;", "<");
  replace_all(out, "&gt;", ">");
  replace_all(out, "&amp;", "&");
  return out;
}

// "<img" not followed by a name character.
bool is_img_tag(std::string_view tag) {
  return starts_with_ci(tag, "<img") && (tag.size() == 4 || !is_name_char(tag[4]));
}

std::optional<double> dimension(std::string_view element, std::string_view name) {
  std::string value = html_attribute(element, name);
  if (value.empty()) return std::nullopt;
  if (value.size() >= 2 && lower(value[value.size() - 2]) == 'p' && lower(value.back()) == 'x')
    value.resize(value.size() - 2);
  const std::string rest(unicode::trim(value, unicode::is_white_space));
  if (rest.empty()) return 0.0;
  // Decimal only and the same in every locale: the program runs under the
  // user's locale, where strtod would stop at a "." and read "0x10" as 16.
  std::string_view digits = rest;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(number) ||
      number < 0)
    return std::nullopt;
  return number;
}

struct PlainChar {
  char32_t character;
  std::size_t end;  // byte offset just after it
};

void append_seen(std::string_view utf8, std::vector<char32_t>& seen) {
  while (!utf8.empty()) {
    const Utf8Step step = decode_utf8_step(utf8);
    if (!unicode::is_white_space(step.code_point)) seen.push_back(step.code_point);
    utf8.remove_prefix(step.length);
  }
}

std::optional<std::size_t> match_anchor(const std::vector<PlainChar>& plain,
                                        const std::vector<char32_t>& seen, std::size_t& cursor) {
  if (seen.empty()) return 0;
  std::size_t previous = 0;
  for (std::size_t length : {24u, 12u, 6u, 3u}) {
    const std::size_t n = std::min<std::size_t>(length, seen.size());
    if (n == previous) continue;
    previous = n;
    for (std::size_t at = cursor; at + n <= plain.size(); ++at) {
      bool same = true;
      for (std::size_t k = 0; k < n && same; ++k)
        same = plain[at + k].character == seen[seen.size() - n + k];
      if (!same) continue;
      cursor = at + n;
      return plain[at + n - 1].end;
    }
  }
  return std::nullopt;
}

bool is_image_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 9> kExtensions = {
      ".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".tif", ".tiff", ".heic"};
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// Saving with the checks every source shares: no empty or repeated bytes.
class ImageSaver {
 public:
  explicit ImageSaver(std::filesystem::path folder) : m_folder(std::move(folder)) {}

  bool save(const std::string& bytes, std::string_view extension,
            std::optional<std::size_t> anchor) {
    if (bytes.empty()) return false;
    if (std::find(m_saved_bytes.begin(), m_saved_bytes.end(), bytes) != m_saved_bytes.end())
      return false;
    const std::filesystem::path path =
        m_folder / ("capture-" + std::to_string(wall_clock_ms()) + "-" +
                    std::to_string(m_saved.size()) + std::string(extension));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return false;
    m_saved_bytes.push_back(bytes);
    m_saved.push_back({path, anchor});
    return true;
  }
  std::vector<SavedImage> take() { return std::move(m_saved); }
  bool any() const { return !m_saved.empty(); }

 private:
  std::filesystem::path m_folder;
  std::vector<std::string> m_saved_bytes;
  std::vector<SavedImage> m_saved;
};

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string extension_after_last_dot(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return lower_ascii(text.substr(dot));
}

struct Candidate {
  std::size_t element = 0;
  std::string bytes;
  std::string extension;  // empty for a remote candidate until fetched
  std::string url;        // remote candidates
};

// ---- addresses -------------------------------------------------------------------

bool forbidden_v4(const std::array<std::uint8_t, 4>& a) {
  struct Net {
    std::uint8_t a, b, c;
    int bits;
  };
  static constexpr Net kNets[] = {
      {0, 0, 0, 8},
      {10, 0, 0, 8},
      {100, 64, 0, 10},
      {127, 0, 0, 8},
      {169, 254, 0, 16},
      {172, 16, 0, 12},
      {192, 168, 0, 16},
      {198, 18, 0, 15},
      // Shared with the IETF and the documentation ranges: never a real picture host.
      {192, 0, 0, 24},
      {192, 0, 2, 24},
      {198, 51, 100, 24},
      {203, 0, 113, 24},
  };
  const std::uint32_t value =
      (std::uint32_t(a[0]) << 24) | (std::uint32_t(a[1]) << 16) | (std::uint32_t(a[2]) << 8) | a[3];
  if (a[0] >= 224) return true;
  for (const Net& net : kNets) {
    const std::uint32_t base =
        (std::uint32_t(net.a) << 24) | (std::uint32_t(net.b) << 16) | (std::uint32_t(net.c) << 8);
    const std::uint32_t mask = ~std::uint32_t(0) << (32 - net.bits);
    if ((value & mask) == (base & mask)) return true;
  }
  return false;
}

bool forbidden_v6(const std::array<std::uint8_t, 16>& a) {
  auto zero = [&](std::size_t from, std::size_t to) {
    return std::all_of(a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(to),
                       [](std::uint8_t b) { return b == 0; });
  };
  auto embedded = [&](std::size_t at) {
    return forbidden_v4({a[at], a[at + 1], a[at + 2], a[at + 3]});
  };
  if (zero(0, 16)) return true;                                            // ::
  if (zero(0, 15) && a[15] == 1) return true;                              // ::1
  if ((a[0] & 0xfe) == 0xfc) return true;                                  // fc00::/7
  if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return true;                  // fe80::/10
  if (a[0] == 0xff) return true;                                           // multicast
  if (zero(0, 10) && a[10] == 0xff && a[11] == 0xff) return embedded(12);  // ::ffff:0:0/96
  if (zero(0, 12)) return embedded(12);  // IPv4-compatible ::a.b.c.d
  if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b && zero(4, 12))
    return embedded(12);                                                    // 64:ff9b::/96
  if (a[0] == 0x20 && a[1] == 0x02) return embedded(2);                     // 6to4 2002::/16
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0 && a[3] == 0) return true;  // Teredo 2001::/32
  return false;
}

bool host_name_refused(const std::string& host) {
  return host.find('%') != std::string::npos || host == "localhost" ||
         host.ends_with(".localhost") || host.ends_with(".local");
}

std::string pinned_entry(const std::string& host, std::uint16_t port,
                         const std::vector<std::string>& addresses) {
  std::string entry = host + ":" + std::to_string(port) + ":";
  for (std::size_t index = 0; index < addresses.size(); ++index) {
    if (index) entry += ',';
    const bool v6 = addresses[index].find(':') != std::string::npos;
    entry += v6 ? "[" + addresses[index] + "]" : addresses[index];
  }
  return entry;
}

std::optional<std::string> header_value(const std::vector<http::Header>& headers,
                                        std::string_view name) {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return std::nullopt;
}

}  // namespace

bool is_forbidden_address(std::string_view address) {
  const std::string text(address);
  std::array<std::uint8_t, 4> v4{};
  if (inet_pton(AF_INET, text.c_str(), v4.data()) == 1) return forbidden_v4(v4);
  std::array<std::uint8_t, 16> v6{};
  if (inet_pton(AF_INET6, text.c_str(), v6.data()) == 1) return forbidden_v6(v6);
  return false;
}

std::string html_attribute(std::string_view element, std::string_view name) {
  for (std::size_t at = find_ci(element, name, 0); at != std::string_view::npos;
       at = find_ci(element, name, at + 1)) {
    if (at > 0 && is_name_char(element[at - 1])) continue;
    std::size_t pos = at + name.size();
    while (pos < element.size() && is_html_space(element[pos])) ++pos;
    if (pos >= element.size() || element[pos] != '=') continue;
    ++pos;
    while (pos < element.size() && is_html_space(element[pos])) ++pos;
    if (pos >= element.size()) continue;
    const char quote = element[pos];
    if (quote == '"' || quote == '\'') {
      const std::size_t close = element.find(quote, pos + 1);
      if (close != std::string_view::npos)
        return decode_entities(element.substr(pos + 1, close - pos - 1), false);
      // A quote never closed: the value runs from the quote itself.
    }
    std::size_t end = pos;
    while (end < element.size() && !is_html_space(element[end]) && element[end] != '>') ++end;
    if (end == pos) continue;
    return decode_entities(element.substr(pos, end - pos), false);
  }
  return {};
}

std::vector<HtmlImage> html_image_elements(std::string_view html) {
  std::vector<HtmlImage> images;
  for (std::size_t at = find_ci(html, "<img", 0); at != std::string_view::npos;
       at = find_ci(html, "<img", at + 1)) {
    if (at + 4 < html.size() && is_name_char(html[at + 4])) continue;
    const std::size_t close = html.find('>', at);
    if (close == std::string_view::npos) break;
    const std::string_view element = html.substr(at, close - at + 1);
    HtmlImage image{html_attribute(element, "src"), dimension(element, "width"),
                    dimension(element, "height")};
    if (!image.src.empty()) images.push_back(std::move(image));
  }
  return images;
}

std::vector<std::optional<std::size_t>> image_anchors(std::string_view html,
                                                      std::string_view text) {
  std::vector<PlainChar> plain;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8_step(text.substr(at));
    at += step.length;
    if (!unicode::is_white_space(step.code_point)) plain.push_back({step.code_point, at});
  }
  std::vector<char32_t> seen;
  std::vector<std::optional<std::size_t>> anchors;
  std::size_t cursor = 0;
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = html.find('<', at);
    append_seen(decode_entities(html.substr(at, open - at), true), seen);
    if (open == std::string_view::npos) break;
    const std::size_t close = html.find('>', open);
    if (close == std::string_view::npos) break;
    const std::string_view tag = html.substr(open, close - open + 1);
    at = close + 1;
    for (std::string_view hidden : {"script", "style"}) {
      if (!starts_with_ci(tag.substr(1), hidden)) continue;
      const std::size_t end_tag = find_ci(html, "</" + std::string(hidden), at);
      const std::size_t end_close =
          end_tag == std::string_view::npos ? end_tag : html.find('>', end_tag);
      at = end_close == std::string_view::npos ? html.size() : end_close + 1;
      break;
    }
    if (is_img_tag(tag) && !html_attribute(tag, "src").empty())
      anchors.push_back(match_anchor(plain, seen, cursor));
  }
  if (anchors.size() != html_image_elements(html).size())
    return std::vector<std::optional<std::size_t>>(html_image_elements(html).size());
  return anchors;
}

std::optional<DataUrl> decode_data_url(std::string_view src) {
  const std::string_view url = unicode::trim(src, unicode::is_white_space);
  if (url.size() <= 10 || !starts_with_ci(url, "data:image/")) return std::nullopt;
  std::size_t pos = 11;
  while (pos < url.size() &&
         (is_name_char(url[pos]) || url[pos] == '+' || url[pos] == '-' || url[pos] == '.') &&
         url[pos] != '_')
    ++pos;
  if (pos == 11) return std::nullopt;
  DataUrl data{lower_ascii(url.substr(5, pos - 5)), {}};
  if (starts_with_ci(url.substr(pos), ";charset=")) {
    const std::size_t end = url.find(';', pos + 9);
    if (end == std::string_view::npos || end == pos + 9) return std::nullopt;
    pos = end;
  }
  if (!starts_with_ci(url.substr(pos), ";base64,")) return std::nullopt;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : url.substr(pos + 8)) {
    int value = -1;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == '+' || c == '-')
      value = 62;
    else if (c == '/' || c == '_')
      value = 63;
    else if (c == '=')
      break;
    if (value < 0) continue;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      data.bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
    }
  }
  if (data.bytes.empty()) return std::nullopt;
  return data;
}

std::optional<std::string> image_extension_of_name(std::string_view name) {
  std::string extension = extension_after_last_dot(name);
  if (!is_image_extension(extension)) return std::nullopt;
  return extension;
}

std::optional<std::string> image_extension_of_type(std::string_view content_type) {
  const std::string type = lower_ascii(
      unicode::trim(content_type.substr(0, content_type.find(';')), unicode::is_white_space));
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"image/png", ".png"},  {"image/jpg", ".jpg"},   {"image/jpeg", ".jpeg"},
      {"image/gif", ".gif"},  {"image/webp", ".webp"}, {"image/bmp", ".bmp"},
      {"image/tiff", ".tif"}, {"image/heic", ".heic"},
  };
  for (const auto& [name, extension] : kTypes)
    if (type == name) return std::string(extension);
  return std::nullopt;
}

std::optional<std::string> image_extension_of_bytes(std::string_view bytes) {
  if (bytes.size() >= 8 && static_cast<std::uint8_t>(bytes[0]) == 0x89 && bytes[1] == 'P')
    return ".png";
  if (bytes.size() >= 3 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
      static_cast<std::uint8_t>(bytes[1]) == 0xD8)
    return ".jpg";
  if (bytes.size() >= 6 && bytes.starts_with("GIF")) return ".gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return ".webp";
  return std::nullopt;
}

std::vector<SavedImage> collect_selection_images(const SelectionContent& content,
                                                 const std::filesystem::path& folder,
                                                 const ImageFetcher& fetcher) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return {};
  ImageSaver saver(folder);

  bool file_read = false;
  for (const std::filesystem::path& file : content.files) {
    const auto extension = image_extension_of_name(file.native());
    if (!extension) continue;
    auto bytes = read_whole(file);
    if (!bytes) continue;
    file_read = true;
    saver.save(*bytes, *extension, std::nullopt);
  }
  if (!file_read && content.image && !content.image->empty())
    saver.save(std::string(content.image->begin(), content.image->end()), ".png", std::nullopt);
  if (content.html.empty()) return saver.take();

  const std::vector<std::optional<std::size_t>> anchors = image_anchors(content.html, content.text);
  const std::vector<HtmlImage> elements = html_image_elements(content.html);
  std::vector<Candidate> candidates;
  for (std::size_t index = 0; index < elements.size() && candidates.size() < kMaxCandidates;
       ++index) {
    const HtmlImage& image = elements[index];
    if (image.width && image.height && *image.width < kTinyImage && *image.height < kTinyImage)
      continue;
    if (auto data = decode_data_url(image.src)) {
      std::string bytes(data->bytes.begin(), data->bytes.end());
      std::string extension = image_extension_of_type(data->media_type)
                                  .or_else([&] { return image_extension_of_bytes(bytes); })
                                  .value_or(".png");
      candidates.push_back({index, std::move(bytes), std::move(extension), {}});
    } else if (image.src.starts_with("http://") || image.src.starts_with("https://")) {
      candidates.push_back({index, {}, {}, image.src});
    }
  }

  std::vector<std::optional<FetchedImage>> fetched(candidates.size());
  std::vector<std::thread> fetches;
  for (std::size_t index = 0; index < candidates.size(); ++index)
    if (!candidates[index].url.empty())
      fetches.emplace_back([&, index] { fetched[index] = fetcher(candidates[index].url); });
  for (std::thread& fetch : fetches) fetch.join();

  std::vector<Candidate> ready;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    Candidate candidate = std::move(candidates[index]);
    if (!candidate.url.empty()) {
      if (!fetched[index]) continue;
      candidate.bytes = std::move(fetched[index]->body);
      const auto extension =
          image_extension_of_type(fetched[index]->content_type)
              .or_else([&] { return image_extension_of_name(candidate.url); })
              .or_else([&] { return image_extension_of_bytes(candidate.bytes); });
      if (!extension) continue;
      candidate.extension = *extension;
    }
    ready.push_back(std::move(candidate));
  }
  if (saver.any() && !ready.empty()) ready.erase(ready.begin());
  for (const Candidate& candidate : ready)
    saver.save(candidate.bytes, candidate.extension,
               candidate.element < anchors.size() ? anchors[candidate.element] : std::nullopt);
  return saver.take();
}

AddressResolver system_resolver() {
  return [](const std::string& host) -> std::optional<std::vector<std::string>> {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
    std::vector<std::string> addresses;
    for (addrinfo* at = found; at; at = at->ai_next) {
      char text[INET6_ADDRSTRLEN] = {};
      const void* raw =
          at->ai_family == AF_INET
              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr)
              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(at->ai_addr)->sin6_addr);
      if ((at->ai_family == AF_INET || at->ai_family == AF_INET6) &&
          inet_ntop(at->ai_family, raw, text, sizeof text) &&
          std::find(addresses.begin(), addresses.end(), text) == addresses.end())
        addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
  };
}

std::optional<FetchedImage> fetch_image(const std::string& url, const ImageFetchLimits& limits) {
  std::string current = url;
  for (int request = 0; request <= limits.max_redirects; ++request) {
    const auto parts = http::parse_url(current);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
    std::string host = lower_ascii(parts->host);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
    if (host_name_refused(host)) return std::nullopt;
    auto allowed = [&](const std::string& address) {
      return std::find(limits.allowed_addresses.begin(), limits.allowed_addresses.end(), address) !=
                 limits.allowed_addresses.end() ||
             !is_forbidden_address(address);
    };
    std::vector<std::string> addresses;
    std::array<std::uint8_t, 16> literal{};
    const bool is_literal = inet_pton(AF_INET, host.c_str(), literal.data()) == 1 ||
                            inet_pton(AF_INET6, host.c_str(), literal.data()) == 1;
    if (is_literal) {
      addresses = {host};
    } else {
      auto resolved = limits.resolve(host);
      if (!resolved || resolved->empty()) return std::nullopt;
      addresses = std::move(*resolved);
    }
    if (!std::all_of(addresses.begin(), addresses.end(), allowed)) return std::nullopt;

    http::RequestOptions options;
    options.redirects_as_replies = true;
    // A name connects only to the addresses just checked.
    if (!is_literal) options.pinned_addresses = {pinned_entry(host, parts->port, addresses)};
    auto reply = http::fetch_reply(http::PreparedRequest{"GET", current, {}, {}}, limits.timeout,
                                   nullptr, limits.max_size, options);
    if (!reply) return std::nullopt;
    if (reply->status >= 300 && reply->status <= 399) {
      const auto location = header_value(reply->headers, "location");
      if (!location || location->empty() || !is_visible_ascii(*location)) return std::nullopt;
      auto next = http::resolve_url(current, *location);
      if (!next) return std::nullopt;
      current = std::move(*next);
      continue;
    }
    if (reply->status < 200 || reply->status > 299) return std::nullopt;
    if (const auto length = header_value(reply->headers, "content-length")) {
      char* end = nullptr;
      const unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
      if (!length->empty() && end == length->c_str() + length->size() && declared > limits.max_size)
        return std::nullopt;
    }
    if (reply->body.empty() || reply->body.size() > limits.max_size) return std::nullopt;
    std::string type = header_value(reply->headers, "content-type").value_or("");
    if (!is_header_text(type)) type.clear();
    return FetchedImage{std::move(reply->body), std::move(type)};
  }
  return std::nullopt;
}

ImageFetcher default_image_fetcher() {
  return [](const std::string& url) { return fetch_image(url, ImageFetchLimits{}); };
}

}  // namespace kiv::os
