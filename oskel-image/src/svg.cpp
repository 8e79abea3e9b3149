/*
 * Recognises SVG data by its first bytes or its file extension, and draws it to straight RGBA.
 * rasterize_svg parses with librsvg, works out a scale from the document size and the wanted
 * longest side, draws onto a Cairo surface, then converts Cairo's premultiplied words. The two
 * recognisers are cheap guesses that parse nothing; a document that is not valid SVG is reported
 * by rasterize_svg as a parse error.
 */
#include "oskel-image/svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "base/utf8.h"

namespace oskel {
namespace {

// These deleters let unique_ptr release the C objects on every return path, early errors included.
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The document's width and height in user units, from its width/height
// attributes when they are absolute, otherwise from its view box.
std::pair<double, double> document_size(RsvgHandle* handle) {
  double w = 0, h = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) return {w, h};
  gboolean has_w = false, has_h = false, has_box = false;
  RsvgLength lw, lh;
  RsvgRectangle box;
  rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_box, &box);
  if (has_box) return {box.width, box.height};
  // Without absolute lengths or a view box there is nothing to measure, so a square of 100 units
  // stands in.
  return {100, 100};
}

}  // namespace

bool looks_like_svg(std::span<const std::uint8_t> bytes) {
  // The gzip signature is accepted as it is, without unpacking, because a compressed SVG shows no
  // markup here.
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) return true;
  std::size_t i = 0;
  // A UTF-8 byte order mark may come before the whitespace and the first tag.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < bytes.size() && (bytes[i] == 0x09 || bytes[i] == 0x0A || bytes[i] == 0x0C ||
                              bytes[i] == 0x0D || bytes[i] == 0x20))
    ++i;
  return i < bytes.size() && bytes[i] == '<';
}

bool path_has_svg_extension(std::string_view path) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension, so a file named just ".svg" does not
  // match.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  if (!kiv::is_valid_utf8(ext)) return false;
  return ascii_iequals(ext, "svg") || ascii_iequals(ext, "svgz");
}

kiv::Result<RgbaImage> rasterize_svg(std::span<const std::uint8_t> bytes, std::uint32_t px) {
  if (bytes.size() > kMaxSvgBytes)
    return kiv::fail(kiv::ErrorKind::invalid_input, "SVG is too large");
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error));
  if (!handle) {
    // The message is copied before the error that owns it is freed.
    std::string text = error ? error->message : "unreadable document";
    if (error) g_error_free(error);
    return kiv::fail(kiv::ErrorKind::parse, "SVG: " + text);
  }
  const auto [w, h] = document_size(handle.get());
  const double longest = std::isnan(h) ? w : std::max(w, h);
  // A px of 0 asks for twice the natural size, within 1 to 4096: a 48 × 24 document gives px 96,
  // scale 2 and a 96 × 48 image.
  if (px == 0) {
    const double natural = std::ceil(2 * longest);
    px = std::isnan(natural) ? 1 : std::uint32_t(std::clamp(natural, 1.0, 4096.0));
  }
  const double scale = px / longest;
  auto side = [&](double v) {
    const double r = std::round(v * scale);
    // Thin documents keep at least one pixel: 300 × 1 at px 100 has scale 1/3, and the short side
    // rounds to 0 but becomes 1.
    return std::isnan(r) ? 1u : std::uint32_t(std::clamp(r, 1.0, double(px)));
  };
  const std::uint32_t pw = side(w), ph = side(h);
  if (std::uint64_t(pw) * 4 > 2'147'483'647u)
    return kiv::fail(kiv::ErrorKind::invalid_input, "empty SVG");

  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pw), int(ph)));
  // Cairo reports a failed creation through the surface's status, not through a null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return kiv::fail(kiv::ErrorKind::invalid_input, "empty SVG");
  {
    // The inner scope ends the context's life before the surface's pixels are read.
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    const RsvgRectangle viewport{0, 0, w, h};
    // The viewport is in user units because the context already scales them to pixels. The error
    // pointer is still null here, as GLib requires, since parsing succeeded.
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
      std::string text = error ? error->message : "render failed";
      if (error) g_error_free(error);
      return kiv::fail(kiv::ErrorKind::parse, "SVG: " + text);
    }
  }
  // Cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(surface.get());

  // Cairo keeps premultiplied native-endian ARGB words; hand back straight RGBA.
  RgbaImage image{pw, ph, std::vector<std::uint8_t>(std::size_t(pw) * ph * 4)};
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::uint32_t y = 0; y < ph; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (std::uint32_t x = 0; x < pw; ++x) {
      const std::uint32_t argb = row[x];
      // Shifting the whole word gives the same channels on either byte order.
      const std::uint8_t a = argb >> 24;
      const std::uint8_t c[3] = {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8),
                                 std::uint8_t(argb)};
      std::uint8_t* out = &image.bytes[(std::size_t(y) * pw + x) * 4];
      for (int i = 0; i < 3; ++i) {
        if (a == 255)
          out[i] = c[i];
        else if (a == 0)
          out[i] = 0;
        else
          out[i] = std::uint8_t(std::min(255.0, std::max(0.0, c[i] / (a / 255.0) + 0.5)));
      }
      out[3] = a;
    }
  }
  return image;
}

}  // namespace oskel
