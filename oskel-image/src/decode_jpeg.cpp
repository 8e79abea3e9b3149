

/*
 * Decodes a JPEG with libjpeg into RGBA and turns it upright by its Exif orientation. decode_jpeg
 * owns the decompressor, the error state and the output; read_jpeg does the reading and asks
 * through a callback for a pixel buffer once the header has given the size. A libjpeg error there
 * jumps back to its start with the message kept in JpegError, so failure and success share one
 * cleanup. The orientation is read before decompression and applied last, to the finished pixels.
 */
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>  // after <cstdio>: it uses FILE and size_t undeclared

#include "decode_formats.h"

namespace oskel {
namespace {

struct JpegError {
  // Must stay the first member: on_error casts libjpeg's pointer to it back to the whole
  // JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  e->mgr.format_message(info, e->message);
  // libjpeg requires that error_exit never return.
  std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr) {}  // warnings are not printed

std::uint16_t read16(const std::uint8_t* p, bool big) {
  return big ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}
std::uint32_t read32(const std::uint8_t* p, bool big) {
  return big ? std::uint32_t(read16(p, true)) << 16 | read16(p + 2, true)
             : std::uint32_t(read16(p + 2, false)) << 16 | read16(p, false);
}

// Everything libjpeg touches between setjmp and longjmp is plain data, so the
// jump skips no destructor. The caller owns `out` and sizes it from `info`.
bool read_jpeg(jpeg_decompress_struct& info, JpegError& err, std::span<const std::uint8_t> bytes,
               std::uint8_t* (*allocate)(void*, std::uint32_t, std::uint32_t), void* ctx,
               int* orientation) {
  if (setjmp(err.jump)) return false;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  // Markers must be asked for before the header is read, or libjpeg drops them. APP1 holds Exif,
  // and 0xFFFF lets the longest segment through whole.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && *orientation == 1)
      *orientation = exif_orientation({m->data, m->data_length});
  // Set after jpeg_read_header, which picks its own default, and before decompression starts. This
  // format fills alpha with 255.
  info.out_color_space = JCS_EXT_RGBA;
  std::uint8_t* pixels = allocate(ctx, info.image_width, info.image_height);
  // Stopping here is not a libjpeg failure: decode_jpeg finds the refusal in Allocation::limits.
  if (!pixels) return true;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + std::size_t(info.output_scanline) * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

struct Allocation {
  RgbaImage image;
  kiv::Result<void> limits;
};

}  // namespace

int exif_orientation(std::span<const std::uint8_t> a) {
  // Six bytes of signature and the eight-byte TIFF header make 14, so the reads up to tiff[7] are
  // in range.
  if (a.size() < 14 || std::memcmp(a.data(), "Exif\0\0", 6) != 0) return 1;
  const auto tiff = a.subspan(6);
  bool big;
  if (tiff[0] == 'M' && tiff[1] == 'M')
    big = true;
  else if (tiff[0] == 'I' && tiff[1] == 'I')
    big = false;
  else
    return 1;
  const std::uint32_t ifd = read32(&tiff[4], big);
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  const std::uint16_t count = read16(&tiff[ifd], big);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = ifd + 2 + std::size_t(i) * 12;
    if (at + 12 > tiff.size()) return 1;
    if (read16(&tiff[at], big) == 0x0112) {
      // An entry is 12 bytes with its value at 8. A 16-bit value sits at the front of that
      // four-byte field in either byte order.
      const int value = read16(&tiff[at + 8], big);
      return value >= 1 && value <= 8 ? value : 1;
    }
  }
  return 1;
}

// Walks the output and looks up the stored pixel for each spot; 5 to 8 swap the sides. For
// orientation 6 and a stored 4x3 image the output is 3x4, and its top right pixel (2, 0) reads sx
// = 0, sy = 3 - 1 - 2 = 0, the stored top left: a quarter turn clockwise.
RgbaImage apply_orientation(RgbaImage in, int orientation) {
  if (orientation < 2 || orientation > 8) return in;
  const std::uint32_t w = in.width, h = in.height;
  const bool swap = orientation >= 5;
  RgbaImage out{swap ? h : w, swap ? w : h, std::vector<std::uint8_t>(in.bytes.size())};
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      std::uint32_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
        default:  // 1: as stored
          break;
      }
      std::memcpy(&out.bytes[(std::size_t(y) * out.width + x) * 4],
                  &in.bytes[(std::size_t(sy) * w + sx) * 4], 4);
    }
  }
  return out;
}

kiv::Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = on_error;
  err.mgr.output_message = on_message;
  jpeg_create_decompress(&info);
  Allocation alloc;
  int orientation = 1;
  const bool ok = read_jpeg(
      info, err, bytes,
      [](void* ctx, std::uint32_t w, std::uint32_t h) -> std::uint8_t* {
        auto* a = static_cast<Allocation*>(ctx);
        a->limits = check_decode_limits(w, h);
        if (!a->limits) return nullptr;
        a->image = {w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
        return a->image.bytes.data();
      },
      &alloc, &orientation);
  jpeg_destroy_decompress(&info);
  if (!ok) return kiv::fail(kiv::ErrorKind::parse, std::string("JPEG: ") + err.message);
  if (!alloc.limits) return std::unexpected(alloc.limits.error());
  return apply_orientation(std::move(alloc.image), orientation);
}

}  // namespace oskel
