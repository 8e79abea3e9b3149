#include <gtest/gtest.h>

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
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

TEST(GpuSurface, PresentsIntoAnX11Window) {
  // A private server: nothing else connects to it or disconnects from it.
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
    wait_for_server(connection);
    ASSERT_TRUE((*surface)->configure(device, {caps->formats[0], 32, 32, CompositeAlphaMode::Opaque,
                                               TextureUsage::RenderAttachment}));
    auto resized = (*surface)->get_current_texture();
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->texture->width(), 32u);
    auto encoder = device->create_command_encoder();
    encoder->begin_render_pass({"frame", resized->texture->create_view(), LoadOp::Clear, {}, {}})
        .end();
    device->queue().submit(encoder->finish());
    ASSERT_TRUE((*surface)->present(*resized));
    EXPECT_EQ(instance->validation_messages(), 0u);
  }
}

}  // namespace
}  // namespace kiv::gpu
#endif
