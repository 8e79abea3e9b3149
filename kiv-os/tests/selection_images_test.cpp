/*
 * Finds the pictures in a selection, places them in its plain text, and fetches and saves them.
 * Parsing comes first: image elements, attributes, sizes, data URLs and file types. Next are the
 * address rules and a fetcher that applies them to every host, run against a loopback HTTP server.
 * That server's address is refused by default, so the tests exempt it and supply their own name
 * table. The last test joins the parts: copied files, a raw image and HTML pictures go in, and a
 * folder of saved files with anchors comes out.
 */
#include "kiv-os/selection_images.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testkit/http_server.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::os {
namespace {

// A 1×1 PNG.
const std::string kPng =
    std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01", 16);
// The 24 bytes of kPng in base64: 32 characters, a multiple of four from whole groups of three
// bytes, so it needs no padding.
constexpr const char* kPngBase64 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB";

// Gives an empty string for a file that cannot be opened, so a missing picture shows up as a
// failed comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SelectionImages, Anchors) {
  using Anchors = std::vector<std::optional<std::size_t>>;
  // An anchor is the offset in the plain text where the picture stood: after "Hello" that is 5,
  // and before any text it is 0.
  EXPECT_EQ(image_anchors("<p>Hello<img src=a.png> world</p>", "Hello world"), Anchors{5});
  EXPECT_EQ(image_anchors("<img src=a.png><p>Hello world</p>", "Hello world"), Anchors{0});
  // The &nbsp; matches the plain space, so the first picture sits after 11 characters. " and more"
  // adds 9, which puts the second at 20.
  EXPECT_EQ(image_anchors("<p>Hello&nbsp;world<img src=a> and more</p><img src=b>",
                          "Hello world and more"),
            (Anchors{11, 20}));
  // Too little new text after the last anchor: none.
  EXPECT_EQ(image_anchors("Hello world<img src=a>!<img src=b>", "Hello world!"),
            (Anchors{11, std::nullopt}));
  // Script text is not seen; text the plain form lacks gives no anchor.
  EXPECT_EQ(image_anchors("<script>var x</script>xyz<img src=a>", "abc"), Anchors{std::nullopt});
  // An image inside a script cannot be paired: every anchor is none.
  EXPECT_EQ(image_anchors("ab<img src=a><script><img src=b></script>", "ab"),
            (Anchors{std::nullopt, std::nullopt}));
}

TEST(SelectionImages, ElementsAndAttributes) {
  // Here data-src is preferred to src, as pages that load pictures late keep the real address
  // there. An empty src is no picture, "imgx" is a different tag, and character references are
  // decoded in unquoted values too.
  auto images = html_image_elements(
      "<IMG data-src='first.png' src=\"second.png\" width=\"1px\"><img src='' ><imgx src=c>"
      "<img src=&quot;q&amp;.png height= 40>");
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].src, "first.png");
  EXPECT_EQ(images[0].width, 1.0);
  EXPECT_FALSE(images[0].height);
  EXPECT_EQ(images[1].src, "\"q&.png");
  EXPECT_EQ(images[1].height, 40.0);
  // With no closing quote the value is read as an unquoted one: it ends at the blank and keeps its
  // opening quote.
  EXPECT_EQ(html_attribute("<img alt=\"unclosed src=x>", "alt"), "\"unclosed");

  // Sizes are decimal numbers: anything else leaves the size unknown.
  const struct {
    const char* value;
    // Blanks and a "px" in either case are accepted, and "px" without digits counts as 0.
    // Hexadecimal, negative, infinite and overflowing values such as 1e400 leave the size unknown,
    // which differs from 0.
    std::optional<double> want;
  } sizes[] = {{"12.5", 12.5},        {" 40 PX", 40.0},        {"px", 0.0},
               {"+8", 8.0},           {"0x10", std::nullopt},  {"-3", std::nullopt},
               {"inf", std::nullopt}, {"1e400", std::nullopt}, {"12,5", std::nullopt}};
  for (const auto& row : sizes) {
    const auto found = html_image_elements(std::string("<img src=a width=\"") + row.value + "\">");
    ASSERT_EQ(found.size(), 1u) << row.value;
    EXPECT_EQ(found[0].width, row.want) << row.value;
  }
}

TEST(SelectionImages, DataUrlsAndKinds) {
  // Blanks around the URL, capitals in the type and surplus "=" signs are tolerated; the type
  // comes back in lower case.
  auto png = decode_data_url(std::string(" data:image/PNG;base64,") + kPngBase64 + "== ");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->media_type, "image/png");
  EXPECT_EQ(std::string(png->bytes.begin(), png->bytes.end()), kPng.substr(0, 24));
  EXPECT_TRUE(decode_data_url("data:image/svg+xml;charset=utf-8;base64,PHN2Zz4="));
  // A parameter with an empty value makes the whole URL invalid, even though its type and data
  // would do.
  EXPECT_FALSE(decode_data_url("data:image/png;charset=;base64,AAAA"));
  EXPECT_FALSE(decode_data_url("data:text/plain;base64,AAAA"));
  EXPECT_FALSE(decode_data_url("data:image/png,raw"));
  // Case, surrounding blanks and parameters after the semicolon do not count when a type is
  // matched.
  EXPECT_EQ(image_extension_of_type(" Image/TIFF ; x=y"), ".tif");
  EXPECT_EQ(image_extension_of_name("Photo.JPG"), ".jpg");
  EXPECT_FALSE(image_extension_of_name("notes.txt"));
  EXPECT_EQ(image_extension_of_bytes("GIF89a"), ".gif");
  // The signature is six bytes long, "GIF87a" or "GIF89a", so the four they share are not enough.
  EXPECT_FALSE(image_extension_of_bytes("GIF8"));
}

TEST(SelectionImages, ForbiddenAddresses) {
  for (const char* address : {"0.1.2.3",
                              "10.0.0.1",
                              "100.64.0.1",
                              "127.0.0.1",
                              "169.254.1.1",
                              "172.16.0.1",
                              "192.168.1.10",
                              "198.18.0.1",
                              "224.0.0.1",
                              "255.255.255.255",
                              "192.0.0.8",
                              "192.0.2.1",
                              "198.51.100.7",
                              "203.0.113.9",
                              "::",
                              "::1",
                              "fd00::1",
                              "fe80::1",
                              "::ffff:10.0.0.1",
                              "64:ff9b::7f00:1",
                              "::127.0.0.1",
                              "2002:c0a8:010a::1",
                              "2001:0:4136:e378::1",
                              "ff02::1"})
    EXPECT_TRUE(is_forbidden_address(address)) << address;
  // The same wrappers around a public address pass: 5db8:d822 is 93.184.216.34. False for text
  // that is no address says only that no forbidden range matched, not that it is a usable address.
  for (const char* address : {"93.184.216.34", "2606:4700::1111", "::ffff:93.184.216.34",
                              "2002:5db8:d822::1", "not an address"})
    EXPECT_FALSE(is_forbidden_address(address)) << address;
}

// A fetcher for the loopback server: its address is exempt, names resolve
// as the table says.
ImageFetcher loopback_fetcher() {
  return [](const std::string& url) {
    ImageFetchLimits limits;
    limits.allowed_addresses = {"127.0.0.1"};
    limits.resolve = [](const std::string& host) -> std::optional<std::vector<std::string>> {
      if (host == "pics.example") return std::vector<std::string>{"127.0.0.1"};
      // One public and one private address: a single forbidden entry must be enough to refuse the
      // host, whatever the others are.
      if (host == "lan.example") return std::vector<std::string>{"93.184.216.34", "192.168.1.10"};
      return std::nullopt;
    };
    return fetch_image(url, limits);
  };
}

TEST(SelectionImages, FetchRefusesPrivateHostsAndPinsCheckedAddresses) {
  testkit::HttpServer server([](const testkit::RecordedRequest& request) {
    if (request.target == "/big") return testkit::ScriptedReply{200, {}, "x", "20000000"};
    // /hopN redirects to the next number until 4, which serves the picture. Starting at /hop1
    // takes three redirects and /hop0 four, one on each side of the limit.
    if (request.target.starts_with("/hop")) {
      const int hop = std::stoi(request.target.substr(4));
      if (hop >= 4) return testkit::ScriptedReply{200, {{"Content-Type", "image/png"}}, kPng};
      return testkit::ScriptedReply{302, {{"Location", "/hop" + std::to_string(hop + 1)}}, ""};
    }
    return testkit::ScriptedReply{200, {{"Content-Type", "image/png"}}, kPng};
  });
  const std::string port = std::to_string(server.port());
  const ImageFetcher fetch = loopback_fetcher();
  // The name is known only to the table above, so a picture coming back shows that the connection
  // went to the address that resolve gave.
  auto picture = fetch("http://pics.example:" + port + "/a.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->body, kPng);
  EXPECT_EQ(picture->content_type, "image/png");
  EXPECT_FALSE(fetch("http://lan.example:" + port + "/a.png"));
  EXPECT_FALSE(fetch("http://printer.local:" + port + "/a.png"));
  EXPECT_FALSE(fetch("http://192.168.1.10:" + port + "/a.png"));
  // The address is exempt, so it is the scheme that gets this one refused.
  EXPECT_FALSE(fetch("ftp://127.0.0.1:" + port + "/a.png"));
  EXPECT_FALSE(fetch("http://127.0.0.1:" + port + "/big"));
  EXPECT_TRUE(fetch("http://127.0.0.1:" + port + "/hop1"));   // three redirects
  EXPECT_FALSE(fetch("http://127.0.0.1:" + port + "/hop0"));  // four
  // Without the exemption the loopback server itself is refused.
  EXPECT_FALSE(fetch_image("http://127.0.0.1:" + port + "/a.png", ImageFetchLimits{}));
}

TEST(SelectionImages, CollectsFilesRawImageAndHtmlPictures) {
  testkit::TempFolder folder;
  testkit::HttpServer server([](const testkit::RecordedRequest& request) {
    // The type header says text/html while the body starts as a PNG, so the .png ending checked
    // below cannot come from the header.
    if (request.target == "/other.png")
      return testkit::ScriptedReply{200, {{"Content-Type", "text/html"}}, kPng + "other"};
    return testkit::ScriptedReply{200, {{"Content-Type", "image/gif"}}, "GIF89a-first"};
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());

  SelectionContent content;
  content.text = "Hello world";
  content.image = std::vector<std::uint8_t>(kPng.begin(), kPng.end());
  // Three pictures with different fates: the first gives way to the raw image, the second is
  // saved, and the third is left out as a 1 by 1 picture.
  content.html = "Hello<img src='" + base + "/first'> world<img src='" + base +
                 "/other.png'><img src=x.png width=1 height=1>";
  auto saved = collect_selection_images(content, folder.path() / "inbox", loopback_fetcher());
  // The raw image, then the second remote picture (the first one fetched is dropped).
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(read_file(saved[0].path), kPng);
  // The raw image has no element in the HTML, so there is no position to tie it to.
  EXPECT_EQ(saved[0].anchor, std::nullopt);
  EXPECT_EQ(read_file(saved[1].path), kPng + "other");
  EXPECT_EQ(saved[1].path.extension(), ".png");
  // The second picture follows "Hello world", 11 characters, and keeps that anchor although the
  // picture before it was dropped.
  EXPECT_EQ(saved[1].anchor, 11u);
  EXPECT_TRUE(saved[1].path.filename().string().starts_with("capture-"));
  EXPECT_TRUE(saved[1].path.filename().string().ends_with("-1.png"));

  // Copied image files win over the raw image; the first HTML picture then
  // gives way, and identical pictures are saved once.
  std::ofstream(folder.path() / "Photo.JPG") << "\xFF\xD8\xFFjpeg";
  // A file whose ending is no image type is passed over, even when it comes first in the list.
  std::ofstream(folder.path() / "notes.txt") << "text";
  SelectionContent files;
  files.files = {folder.path() / "notes.txt", folder.path() / "Photo.JPG"};
  files.image = content.image;
  const std::string inline_png =
      std::string("<img src='data:image/png;base64,") + kPngBase64 + "'>";
  // Of three equal pictures the first gives way and the other two are saved as one. With the
  // copied photo that makes the two files expected below.
  files.html = inline_png + inline_png + inline_png;
  saved = collect_selection_images(files, folder.path() / "two", loopback_fetcher());
  ASSERT_EQ(saved.size(), 2u);
  // The saved file has its ending in lower case, although the copied one was named Photo.JPG.
  EXPECT_EQ(saved[0].path.extension(), ".jpg");
  EXPECT_EQ(saved[1].path.extension(), ".png");
}

}  // namespace
}  // namespace kiv::os
