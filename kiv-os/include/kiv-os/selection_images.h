#pragma once
// The pictures of a captured selection, saved as files in a folder the
// caller gives: copied image files first, else the raw clipboard image,
// then the `img` elements of the selection's HTML (inline data URLs, or
// pictures fetched over HTTP(S), at most 8, fetched at once). Each saved
// picture carries its anchor: the byte offset in the plain text right after
// which it stood.
//
// The fetcher refuses local and private network addresses, connects only to
// the addresses it checked, follows at most 3 redirects (each one checked
// again), waits 2 s and takes at most 12 MiB.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::os {

struct SelectionContent {
  std::vector<std::filesystem::path> files;
  std::string html;
  std::string text;
  std::optional<std::vector<std::uint8_t>> image;  // PNG bytes
};

struct SavedImage {
  std::filesystem::path path;
  std::optional<std::size_t> anchor;
  bool operator==(const SavedImage&) const = default;
};

struct FetchedImage {
  std::string body;
  std::string content_type;  // empty when absent
};

// Addresses a name resolves to; none when it does not resolve.
using AddressResolver =
    std::function<std::optional<std::vector<std::string>>(const std::string& host)>;
AddressResolver system_resolver();

struct ImageFetchLimits {
  std::vector<std::string> allowed_addresses;  // exempt from the address check (tests)
  std::chrono::milliseconds timeout{2000};
  std::size_t max_size = 12'582'912;
  int max_redirects = 3;
  AddressResolver resolve = system_resolver();
};

using ImageFetcher = std::function<std::optional<FetchedImage>(const std::string& url)>;
ImageFetcher default_image_fetcher();

std::vector<SavedImage> collect_selection_images(const SelectionContent& content,
                                                 const std::filesystem::path& folder,
                                                 const ImageFetcher& fetcher);
std::optional<FetchedImage> fetch_image(const std::string& url, const ImageFetchLimits& limits);

// ---- pieces, exposed for their tests ------------------------------------------

// Local, private, shared, documentation and multicast addresses (an IPv4
// address inside IPv6 is judged by itself). Text that is no address: false.
bool is_forbidden_address(std::string_view address);

struct HtmlImage {
  std::string src;
  std::optional<double> width;
  std::optional<double> height;
};
std::vector<HtmlImage> html_image_elements(std::string_view html);
// One anchor per image element; all none when they cannot be paired.
std::vector<std::optional<std::size_t>> image_anchors(std::string_view html, std::string_view text);
std::string html_attribute(std::string_view element, std::string_view name);
struct DataUrl {
  std::string media_type;
  std::vector<std::uint8_t> bytes;
};
std::optional<DataUrl> decode_data_url(std::string_view src);
// ".png" and the like, by file name, content type or first bytes.
std::optional<std::string> image_extension_of_name(std::string_view name);
std::optional<std::string> image_extension_of_type(std::string_view content_type);
std::optional<std::string> image_extension_of_bytes(std::string_view bytes);

}  // namespace kiv::os
