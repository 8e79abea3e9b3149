/*
 * Checks three small text helpers: media types chosen by file extension, the reading of a JSON
 * reply with image texts, and the HTML built for the clipboard. Each is called with plain strings
 * and compared with its exact result; nothing is read from disk.
 */
#include <gtest/gtest.h>

#include "kiv-core/clipboard_html.h"
#include "kiv-core/media.h"

namespace kiv::core {
namespace {

TEST(MediaKinds, DecideByTheLowerCasedExtension) {
  // A leading dot alone does not start an extension, so ".png" has none, and only the last
  // extension counts in "photo.png.txt".
  for (const char* name : {".png", "png", "", "photo.png.txt", "x.svg"})
    EXPECT_FALSE(is_image_file(name)) << name;
  for (const char* name : {"IMG.HEIC", "a.b.jpeg", "photo.PNG"})
    EXPECT_TRUE(is_image_file(name)) << name;
  EXPECT_EQ(image_extension("x.JPEG"), ".jpeg");
  EXPECT_EQ(image_extension("x.svg"), std::nullopt);
  // The webm and mp4 containers are given audio types here, even for a file called a movie.
  EXPECT_EQ(media_mime_type("clip.webm"), "audio/webm");
  EXPECT_EQ(media_mime_type("movie.MP4"), "audio/mp4");
  EXPECT_EQ(media_mime_type("x.tif"), "image/tiff");
  EXPECT_EQ(media_mime_type("notes.txt"), "application/octet-stream");
  EXPECT_EQ(media_mime_type(".png"), "application/octet-stream");
}

TEST(OcrReply, GivesOneOptionalTextPerImage) {
  using Texts = std::vector<std::optional<std::string>>;
  // Two texts for three images cannot be matched up, so the whole reply is refused instead of
  // being padded.
  EXPECT_EQ(parse_ocr_texts(R"({"texts": ["a", "b"]})", 3), std::nullopt);
  EXPECT_EQ(parse_ocr_texts(" {\"texts\": [\"a\", null, \"c\"]}\n", 3),
            (Texts{"a", std::nullopt, "c"}));
  EXPECT_EQ(parse_ocr_texts(R"({"texts": [1, {}]})", 2), (Texts{std::nullopt, std::nullopt}));
  // The expected count is 0, so a reader that took a wrong shape for an empty list would pass the
  // count. These replies must fail on their shape.
  for (const char* bad :
       {"", "[]", "{\"texts\": 3}", "{\"other\": []}", "{\"texts\": [\"a\"", "nonsense"})
    EXPECT_EQ(parse_ocr_texts(bad, 0), std::nullopt) << bad;
}

TEST(ClipboardHtml, WrapsParagraphsAndImages) {
  const std::string open = "<html><body><!--StartFragment-->",
                    close = "<!--EndFragment--></body></html>";
  struct Case {
    const char* body;
    const char* content;
  } cases[] = {
      {"a\n\nb", "<p>a</p><p>b</p>"},
      {"a\nb", "<p>a<br>b</p>"},
      {"a\n\n\n\nb", "<p>a</p><p>b</p>"},
      {"\n\na", "<p></p><p>a</p>"},
      {"a\n", "<p>a<br></p>"},
      {"a\n\n", "<p>a</p><p></p>"},
      {" \n \n", ""},
      {"x\n\r\ny", "<p>x<br>\r<br>y</p>"},
      {"<b> & \"q\" 'a'", "<p>&lt;b&gt; &amp; &quot;q&quot; 'a'</p>"},
  };
  // Blank lines split paragraphs and single breaks become <br>. A carriage return between two
  // breaks is not a blank line, so "x\n\r\ny" stays one paragraph.
  for (const auto& c : cases)
    EXPECT_EQ(clipboard_html(c.body, {}), open + c.content + close) << c.body;
  // An empty body adds no paragraph before the images. Four bytes do not fill whole groups of
  // three, hence the padding in "YWJjZA==".
  EXPECT_EQ(
      clipboard_html("", {{"abc", "image/png"}, {"abcd", "image/gif"}}),
      open +
          "<img src=\"data:image/png;base64,YWJj\"><img src=\"data:image/gif;base64,YWJjZA==\">" +
          close);
}

}  // namespace
}  // namespace kiv::core
