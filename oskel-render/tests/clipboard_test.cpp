/*
 * Runs canned clipboard contents through the snapshot reader and small images through the PNG
 * encoder and decoder. The cases cover what is kept, what is dropped for its size and when no
 * snapshot results at all.
 */
#include "oskel-render/clipboard_snapshot.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

// Stands in for the system clipboard. A field left unset reads as nothing on offer, and image
// reads are counted so a test can tell a skipped read from a dropped result.
struct FakeClipboard : ClipboardReader {
  std::optional<std::string> text, html;
  std::optional<ClipboardPixels> image;
  std::optional<std::vector<std::string>> files;
  int image_reads = 0;
  std::optional<std::string> read_text() override { return text; }
  std::optional<std::string> read_html() override { return html; }
  std::optional<ClipboardPixels> read_image() override {
    ++image_reads;
    return image;
  }
  std::optional<std::vector<std::string>> read_files() override { return files; }
};

TEST(ClipboardSnapshot, KeepsWhatFitsAndNothingElse) {
  FakeClipboard only_big_html;
  // The oversized HTML is the only content, so dropping it leaves no snapshot rather than an empty
  // one.
  only_big_html.html = std::string(5 * 1024 * 1024, 'x');
  EXPECT_FALSE(read_clipboard_snapshot(only_big_html, true));

  FakeClipboard files;
  files.files = std::vector<std::string>{"/tmp/a.md"};
  const auto snapshot = read_clipboard_snapshot(files, true);
  ASSERT_TRUE(snapshot);
  EXPECT_FALSE(snapshot->text);
  EXPECT_EQ(snapshot->files, std::vector<std::string>{"/tmp/a.md"});

  FakeClipboard image;
  image.image = ClipboardPixels{2, 1, {255, 0, 0, 255, 0, 255, 0, 128}};
  EXPECT_FALSE(read_clipboard_snapshot(image, false));
  EXPECT_EQ(image.image_reads, 0);
  const auto with_image = read_clipboard_snapshot(image, true);
  ASSERT_TRUE(with_image && with_image->image);
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), with_image->image->begin()));

  FakeClipboard too_large;
  too_large.text = "hello";
  // One column more than 8192 by 8192. The image is left out, yet the text beside it survives.
  too_large.image = ClipboardPixels{8193, 8192, {}};
  const auto text_only = read_clipboard_snapshot(too_large, true);
  ASSERT_TRUE(text_only);
  EXPECT_FALSE(text_only->image);
  EXPECT_EQ(*text_only->text, "hello");
}

TEST(ClipboardPng, DecodesWhatItEncodes) {
  const ClipboardPixels pixels{2, 1, {255, 0, 0, 255, 0, 255, 0, 128}};
  auto png = encode_png(pixels);
  ASSERT_TRUE(png);
  auto back = decode_png(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 2u);
  EXPECT_EQ(back->height, 1u);
  EXPECT_EQ(back->rgba, pixels.rgba);
  png->resize(png->size() / 2);
  EXPECT_FALSE(decode_png(*png));
  EXPECT_FALSE(decode_png({1, 2, 3}));
}

TEST(ClipboardPng, RefusesRowsLargerThanTheLimit) {
  const auto png = encode_png(ClipboardPixels{4, 2, std::vector<std::uint8_t>(32, 7)});
  ASSERT_TRUE(png);
  // The limit covers the whole decoded image and is inclusive: 4 * 2 pixels of 4 bytes make 32,
  // though a single row is only 16.
  EXPECT_TRUE(decode_png(*png, 32));
  EXPECT_FALSE(decode_png(*png, 31));
}

}  // namespace
}  // namespace oskel
