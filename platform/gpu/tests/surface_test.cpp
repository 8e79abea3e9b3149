/*
 * Presents to a real X11 window on a private virtual server, and has tests only where KIV_TEST_XCB
 * is set. Each test opens a connection, maps a 64x48 window and then runs the whole chain from
 * instance to surface, adapter, device and swapchain. One test covers repeated frames and a
 * resize; the other reads a pixel back from the server to see which values reached the screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "gpu/gpu.h"

#if KIV_TEST_XCB
#include <xcb/xcb.h>

#include "x11_testkit/xvfb.h"

namespace kiv::gpu {
namespace {

// Waits until the server has handled everything sent so far.
void wait_for_server(xcb_connection_t* c) {
  // The server handles one connection's requests in order, so a reply to this small query means
  // the earlier ones are done. The reply is allocated by xcb and must be freed; a null one from a
  // broken connection is harmless to free.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

TEST(GpuSurface, PresentsIntoAnX11Window) {
  // A private server: nothing else connects to it or disconnects from it.
  auto xvfb = testkit::XvfbServer::start("320x240x24");
  ASSERT_TRUE(xvfb) << xvfb.error().message;
  // Declared after the server and outside the block below. The surface and instance, which still
  // use the connection while they are destroyed, therefore go first, then the connection, then the
  // server.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(
      xcb_connect(xvfb->display().c_str(), nullptr), &xcb_disconnect);
  xcb_connection_t* connection = owned.get();
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 48, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(connection, window);
  xcb_flush(connection);
  {
    setenv("LP_NUM_THREADS", "2", 0);
    auto created = Instance::create({.validation = true});
    ASSERT_TRUE(created) << created.error().message;
    auto instance = *created;
    auto surface = instance->create_surface_xcb(connection, window);
    ASSERT_TRUE(surface) << surface.error().message;
    auto adapter = instance->request_adapter(PowerPreference::LowPower, surface->get());
    ASSERT_TRUE(adapter) << adapter.error().message;
    auto caps = (*adapter)->surface_capabilities(**surface);
    ASSERT_TRUE(caps) << caps.error().message;
    ASSERT_FALSE(caps->formats.empty());
    auto device = *(*adapter)->request_device({"surface", {}, {}});
    ASSERT_TRUE((*surface)->configure(device, {caps->formats[0], 64, 48, CompositeAlphaMode::Opaque,
                                               TextureUsage::RenderAttachment}));
    // Each round keeps the order the surface needs: take an image, render, submit, present.
    for (int frame = 0; frame < 3; ++frame) {
      auto texture = (*surface)->get_current_texture();
      ASSERT_TRUE(texture) << texture.error().message;
      auto encoder = device->create_command_encoder();
      encoder
          ->begin_render_pass(
              {"frame", texture->texture->create_view(), LoadOp::Clear, {1, 0, 0, 1}, {}})
          .end();
      device->queue().submit(encoder->finish());
      ASSERT_TRUE((*surface)->present(*texture));
    }
    // Reconfiguring for a new size replaces the swapchain.
    const std::uint32_t size[2] = {32, 32};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    // The new size must have reached the window before configure asks for the surface's limits. On
    // X11 these follow the window, so with the old size still in place a width of 32 would be
    // clamped to 64 and the check below would fail.
    wait_for_server(connection);
    ASSERT_TRUE((*surface)->configure(device, {caps->formats[0], 32, 32, CompositeAlphaMode::Opaque,
                                               TextureUsage::RenderAttachment}));
    auto resized = (*surface)->get_current_texture();
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->texture->width(), 32u);
    // A whole frame on the new swapchain shows that its images and the reused fence work, not just
    // that it was created.
    auto encoder = device->create_command_encoder();
    encoder->begin_render_pass({"frame", resized->texture->create_view(), LoadOp::Clear, {}, {}})
        .end();
    device->queue().submit(encoder->finish());
    ASSERT_TRUE((*surface)->present(*resized));
    EXPECT_EQ(instance->validation_messages(), 0u);
  }
}

// The window's pixel at (x, y) as the server holds it (blue, green, red).
std::array<std::uint8_t, 3> window_pixel(xcb_connection_t* c, xcb_window_t window, int x, int y) {
  std::array<std::uint8_t, 3> out{};
  std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
      xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 1, 1, ~0u),
          nullptr),
      &free);
  // If the request fails, or returns too little data, the result stays 0, 0, 0, which the caller
  // takes as nothing shown yet.
  if (image && xcb_get_image_data_length(image.get()) >= 3)
    std::copy_n(xcb_get_image_data(image.get()), 3, out.begin());
  return out;
}

// An sRGB swapchain whose images are also viewed in the plain twin: what is
// written through that view reaches the screen unencoded.
TEST(GpuSurface, AnSrgbSurfaceViewedInItsPlainTwinShowsValuesUnencoded) {
  auto xvfb = testkit::XvfbServer::start("320x240x24");
  ASSERT_TRUE(xvfb) << xvfb.error().message;
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(
      xcb_connect(xvfb->display().c_str(), nullptr), &xcb_disconnect);
  xcb_connection_t* connection = owned.get();
  ASSERT_EQ(xcb_connection_has_error(connection), 0);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 48, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(connection, window);
  xcb_flush(connection);
  {
    setenv("LP_NUM_THREADS", "2", 0);
    auto instance = *Instance::create({.validation = true});
    auto surface = *instance->create_surface_xcb(connection, window);
    auto adapter = *instance->request_adapter(PowerPreference::LowPower, surface.get());
    auto caps = adapter->surface_capabilities(*surface);
    ASSERT_TRUE(caps) << caps.error().message;
    const auto srgb = std::ranges::find_if(caps->formats, format_is_srgb);
    // Without an sRGB format there is no encoding to avoid, so the test has nothing to show.
    if (srgb == caps->formats.end()) GTEST_SKIP() << "the surface offers no sRGB format";
    const TextureFormat plain = format_without_srgb(*srgb);
    auto device = *adapter->request_device({"surface", {}, {}});
    SurfaceConfiguration config{*srgb, 64, 48, CompositeAlphaMode::Opaque,
                                TextureUsage::RenderAttachment};
    // This makes configure ask for a swapchain with mutable format, without which create_view_as
    // could not view its images in the plain format.
    config.view_formats = {plain};
    ASSERT_TRUE(surface->configure(device, config));
    std::array<std::uint8_t, 3> seen{};
    // A present may reach the window some time after the call returns, so frames are repeated
    // until the pixel is no longer black. The clear colour is non-zero in red, green and blue, so
    // black can only mean not shown yet. After 20 tries the checks below fail instead of the test
    // hanging.
    for (int frame = 0; frame < 20; ++frame) {
      auto texture = surface->get_current_texture();
      ASSERT_TRUE(texture) << texture.error().message;
      auto encoder = device->create_command_encoder();
      encoder
          ->begin_render_pass({"frame",
                               texture->texture->create_view_as(plain),
                               LoadOp::Clear,
                               {0.5, 0.25, 0.75, 1},
                               {}})
          .end();
      device->queue().submit(encoder->finish());
      ASSERT_TRUE(surface->present(*texture));
      wait_for_server(connection);
      // Any point would do, as the clear fills the whole window.
      seen = window_pixel(connection, window, 10, 10);
      if (seen[0] != 0 || seen[1] != 0 || seen[2] != 0) break;
    }
    // Encoded, 0.5 would show as 188.
    EXPECT_NEAR(seen[2], 128, 1);
    // The server holds blue first, so red is at index 2 and green at 1. Green is 0.25 * 255 =
    // 63.75, so 64; encoded it would be about 137.
    EXPECT_NEAR(seen[1], 64, 1);
    // Blue is 0.75 * 255 = 191.25, so 191; encoded it would be about 225.
    EXPECT_NEAR(seen[0], 191, 1);
    EXPECT_EQ(instance->validation_messages(), 0u);
  }
}

}  // namespace
}  // namespace kiv::gpu
#endif
