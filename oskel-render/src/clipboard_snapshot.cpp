/*
 * Gathers the clipboard's text, HTML, optional image and files into one snapshot, and converts
 * pixels between raw RGBA and PNG. The reader passes image pixels through encode_png, so a
 * snapshot holds PNG bytes; decode_png turns such bytes back into pixels. Both converters report
 * failure as an empty optional, and an image that cannot be encoded does not cost the snapshot its
 * other formats.
 */
#include "oskel-render/clipboard_snapshot.h"

#include <png.h>

#include <cstring>

#include "base/secret_string.h"

namespace oskel {

namespace {

// Text read but not kept is overwritten before its memory goes back.
void wipe(std::optional<std::string>& text) {
  if (!text) return;
  kiv::wipe_string(*text);
  text.reset();
}

// libpng hands over the encoded stream in pieces; the io pointer is the vector that encode_png
// registered, and each piece is appended to it.
void write_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_png(const ClipboardPixels& image) {
  // Four bytes per pixel with no row padding: a 2 by 3 image must bring exactly 24 bytes, or the
  // row pointers below would run past the buffer.
  if (image.width == 0 || image.height == 0 || image.width > 0x7fffffff ||
      image.height > 0x7fffffff || image.rgba.size() != image.width * image.height * 4) {
    return std::nullopt;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows(image.height);
  // libpng reports errors by jumping back here, so a failure in any later call lands in this
  // branch, which frees the structs.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, write_to_vector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (std::size_t y = 0; y < image.height; ++y) {
    rows[y] = const_cast<png_bytep>(image.rgba.data() + y * image.width * 4);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::optional<ClipboardPixels> decode_png(const std::vector<std::uint8_t>& png,
                                          std::uint64_t max_bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  // The size comes from the PNG header, so it is checked before the pixels are allocated. The
  // 64-bit start matters: 65536 by 65536 would wrap to 0 in 32 bits.
  if (image.width == 0 || image.height == 0 ||
      std::uint64_t{image.width} * image.height * 4 > max_bytes) {
    png_image_free(&image);
    return std::nullopt;
  }
  ClipboardPixels pixels{image.width, image.height, {}};
  // The size macro depends on the format, which therefore has to be set first.
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return pixels;
}

std::optional<ClipboardSnapshot> read_clipboard_snapshot(ClipboardReader& clipboard,
                                                         bool want_image) {
  ClipboardSnapshot snapshot;
  snapshot.text = clipboard.read_text();
  std::optional<std::string> html = clipboard.read_html();
  // HTML of exactly the limit is kept; empty or longer HTML is wiped.
  if (html && !html->empty() && html->size() <= kMaxClipboardHtml) {
    snapshot.html = std::move(html);
  } else {
    wipe(html);
  }
  if (want_image) {
    if (auto image = clipboard.read_image()) {
      // Limiting each side to 32 bits first keeps the product within 64 bits.
      const bool fits = image->width > 0 && image->height > 0 && image->width <= 0xffffffffu &&
                        image->height <= 0xffffffffu &&
                        image->width * image->height <= kMaxClipboardImagePixels;
      if (fits) {
        if (auto png = encode_png(*image)) {
          snapshot.image = std::make_shared<const std::vector<std::uint8_t>>(std::move(*png));
        }
      }
    }
  }
  if (auto files = clipboard.read_files()) snapshot.files = std::move(*files);
  // Text that is present but empty still counts as content.
  if (!snapshot.text && !snapshot.html && !snapshot.image && snapshot.files.empty()) {
    wipe(snapshot.text);
    return std::nullopt;
  }
  return snapshot;
}

}  // namespace oskel
