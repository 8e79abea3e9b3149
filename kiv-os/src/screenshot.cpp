#include "kiv-os/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "kiv-os/desktop_portal.h"
#include "kiv-os/display_session.h"
#include "oskel-render/clipboard_snapshot.h"

namespace kiv::os {
namespace {

using window::XcbReply;

constexpr const char* kNeedsX11 = "screenshots need X11; Wayland asks through a portal";
constexpr const char* kPixelFormat = "only 24/32-bit little-endian X11 screens can be captured";

std::string request_error(const window::XcbConnection& connection, xcb_generic_error_t* raw) {
  XcbReply<xcb_generic_error_t> error(raw);
  if (error) return x11_error_text(*error);
  return x11_connection_error_text(
      connection.libraries().core.xcb_connection_has_error(connection.get()));
}

std::vector<ScreenArea> randr_monitors(const window::XcbConnection& connection) {
  std::vector<ScreenArea> monitors;
  const auto& randr = connection.libraries().randr;
  if (!randr) return monitors;
  const window::XcbCore& x = connection.libraries().core;
  const xcb_query_extension_reply_t* extension =
      x.xcb_get_extension_data(connection.get(), randr->xcb_randr_id);
  if (!extension || !extension->present) return monitors;
  XcbReply<xcb_randr_get_monitors_reply_t> reply(randr->xcb_randr_get_monitors_reply(
      connection.get(), randr->xcb_randr_get_monitors(connection.get(), connection.root(), 1),
      nullptr));
  if (!reply) return monitors;
  for (auto it = randr->xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
       randr->xcb_randr_monitor_info_next(&it))
    monitors.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
  return monitors;
}

std::filesystem::path temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

// Created new and owner-only; a file or link already there is an error.
std::expected<std::filesystem::path, std::string> write_new_file(
    const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path path =
      temporary_folder() / ("drov-region-" + std::to_string(wall_clock_ms()) + ".png");
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return std::unexpected(std::string(std::strerror(errno)));
  const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = write_all(file.get(), contents); !written) {
    ::unlink(path.c_str());
    return std::unexpected(std::move(written.error().message));
  }
  return path;
}

std::expected<ScreenshotFile, std::string> x11_screenshot() {
  auto connection = open_x11_display();
  if (!connection) return std::unexpected(kNeedsX11);
  const window::XcbCore& x = connection->libraries().core;
  xcb_connection_t* c = connection->get();

  xcb_generic_error_t* raw_error = nullptr;
  XcbReply<xcb_query_pointer_reply_t> pointer(
      x.xcb_query_pointer_reply(c, x.xcb_query_pointer(c, connection->root()), &raw_error));
  if (!pointer) return std::unexpected(request_error(*connection, raw_error));

  const std::vector<ScreenArea> monitors = randr_monitors(*connection);
  std::optional<ScreenArea> area = area_under_pointer(monitors, pointer->root_x, pointer->root_y);
  if (!area) {
    XcbReply<xcb_get_geometry_reply_t> geometry(
        x.xcb_get_geometry_reply(c, x.xcb_get_geometry(c, connection->root()), &raw_error));
    if (!geometry) return std::unexpected(request_error(*connection, raw_error));
    area = ScreenArea{0, 0, geometry->width, geometry->height};
  }

  XcbReply<xcb_get_image_reply_t> image(x.xcb_get_image_reply(
      c,
      x.xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection->root(), area->x, area->y,
                      area->width, area->height, 0xFFFFFFFF),
      &raw_error));
  if (!image) return std::unexpected(request_error(*connection, raw_error));

  const xcb_setup_t* setup = x.xcb_get_setup(c);
  const xcb_format_t* formats = x.xcb_setup_pixmap_formats(setup);
  const xcb_format_t* format = nullptr;
  for (int index = 0; index < x.xcb_setup_pixmap_formats_length(setup); ++index)
    if (formats[index].depth == image->depth) {
      format = &formats[index];
      break;
    }
  if (!format || format->bits_per_pixel != 32 ||
      setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
    return std::unexpected(kPixelFormat);

  oskel::ClipboardPixels pixels;
  pixels.width = area->width;
  pixels.height = area->height;
  pixels.rgba =
      bgrx_to_rgba(std::span(x.xcb_get_image_data(image.get()),
                             static_cast<std::size_t>(x.xcb_get_image_data_length(image.get()))),
                   area->width, area->height);
  image.reset();
  connection.reset();

  auto png = oskel::encode_png(pixels);
  if (!png) return std::unexpected("couldn't encode the screenshot");
  auto path = write_new_file(*png);
  if (!path) return std::unexpected(path.error());
  return ScreenshotFile{std::move(*path), true};
}

}  // namespace

std::optional<ScreenArea> area_under_pointer(std::span<const ScreenArea> monitors, std::int16_t x,
                                             std::int16_t y) {
  for (const ScreenArea& area : monitors) {
    const std::int32_t left = area.x, top = area.y;
    if (left <= x && x < left + area.width && top <= y && y < top + area.height) return area;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> bgrx_to_rgba(std::span<const std::uint8_t> data, std::uint32_t width,
                                       std::uint32_t height) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> rgba(pixels * 4, 0);
  const std::size_t count = std::min(pixels, data.size() / 4);
  for (std::size_t index = 0; index < count; ++index) {
    const std::uint8_t* from = data.data() + index * 4;
    std::uint8_t* to = rgba.data() + index * 4;
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = 255;
  }
  return rgba;
}

std::optional<std::filesystem::path> file_url_to_path(std::string_view url) {
  constexpr std::string_view kScheme = "file:";
  if (url.size() < kScheme.size()) return std::nullopt;
  for (std::size_t index = 0; index < kScheme.size(); ++index)
    if (std::tolower(static_cast<unsigned char>(url[index])) != kScheme[index]) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path;
  for (std::size_t index = 0; index < rest.size(); ++index) {
    char c = rest[index];
    if (c == '%' && index + 2 < rest.size() &&
        std::isxdigit(static_cast<unsigned char>(rest[index + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[index + 2]))) {
      c = static_cast<char>(std::stoi(std::string(rest.substr(index + 1, 2)), nullptr, 16));
      index += 2;
    }
    if (c == '\0') return std::nullopt;
    path += c;
  }
  return std::filesystem::path(path);
}

std::expected<std::filesystem::path, std::string> portal_screenshot() {
  auto loop = dbus::BusLoop::open_session();
  if (!loop) return std::unexpected(kPortalErrorPrefix + loop.error().message);
  std::map<std::string, sdbus::Variant> options;
  options["interactive"] = sdbus::Variant(false);
  auto results = portal_request(
      **loop, "org.freedesktop.portal.Screenshot", "Screenshot",
      [](sdbus::MethodCall& call) { call << std::string(); }, std::move(options));
  if (!results) return std::unexpected(results.error());
  const auto uri = portal_result_text(*results, "uri");
  if (!uri) return std::unexpected(std::string(kPortalErrorPrefix) + "no picture");
  auto path = file_url_to_path(*uri);
  if (!path) return std::unexpected(std::string(kPortalErrorPrefix) + "not a file: " + *uri);
  return *path;
}

std::expected<std::filesystem::path, std::string> run_on_own_thread(
    const std::function<std::expected<std::filesystem::path, std::string>()>& portal) {
  const auto stopped = [] { return std::unexpected(std::string(kPortalErrorPrefix) + "stopped"); };
  std::expected<std::filesystem::path, std::string> path = stopped();
  try {
    // Whatever ends the thread early (a failure outside the D-Bus client
    // too) must come back as an error, never end the program.
    std::thread([&] {
      try {
        path = portal();
      } catch (...) {
        path = stopped();
      }
    }).join();
  } catch (const std::system_error&) {
    return stopped();
  }
  return path;
}

std::expected<std::optional<ScreenshotFile>, std::string> capture_screenshot() {
  if (!is_wayland_session()) {
    auto file = x11_screenshot();
    if (!file) return std::unexpected(file.error());
    return std::optional<ScreenshotFile>(std::move(*file));
  }
  auto path = run_on_own_thread(portal_screenshot);
  if (!path) {
    if (path.error() == kPortalCancelled) return std::optional<ScreenshotFile>();
    return std::unexpected(path.error());
  }
  return std::optional<ScreenshotFile>(ScreenshotFile{std::move(*path), true});
}

}  // namespace kiv::os
