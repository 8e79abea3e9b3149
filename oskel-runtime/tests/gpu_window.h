/*
 * Sets up a software GPU device, a renderer and a fixed-size offscreen target, then turns a
 * window's current paint list into an RGBA image on request. Drawing runs no frame tick, so the
 * caller ticks the window first. Setup errors and validation messages surface as test failures,
 * the latter when the object goes out of scope.
 */
#pragma once
// A window's frames drawn offscreen on the software driver with validation
// layers on: the paint list -> render_layers -> render_frame -> read-back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "gpu/gpu.h"
#include "gpu/readback.h"
#include "oskel-render/renderer.h"
#include "oskel-runtime/frame_render.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/window_runtime.h"
#include "rgba_golden.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel::test {

namespace gpu = kiv::gpu;

struct GpuWindow {
  std::shared_ptr<gpu::Instance> instance;
  std::shared_ptr<gpu::Device> device;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<gpu::Texture> target;

  GpuWindow(uint32_t width, uint32_t height) {
    kiv::testkit::use_software_gpu();
    auto i = gpu::Instance::create({.validation = true});
    EXPECT_TRUE(i) << i.error().message;
    instance = *i;
    auto adapter = instance->request_adapter(gpu::PowerPreference::LowPower);
    EXPECT_TRUE(adapter) << adapter.error().message;
    auto d = (*adapter)->request_device({"oskel", {}, {}});
    EXPECT_TRUE(d) << d.error().message;
    device = *d;
    renderer = Renderer::create(device, gpu::TextureFormat::Rgba8UnormSrgb, false);
    // Drawn into and then copied from, hence both usages. The format stores sRGB-encoded bytes, so
    // a test that weighs colours linearly decodes them first.
    target =
        device->create_texture({"target", width, height, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                                gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  }
  ~GpuWindow() {
    // The renderer goes first so that messages raised by its teardown are counted too; the
    // instance is still alive here because members are destroyed after this body.
    renderer.reset();
    EXPECT_EQ(instance->validation_messages(), 0u);
  }

  RgbaImage draw(WindowRuntimeCore& window) {
    const uint32_t w = target->width(), h = target->height();
    renderer->render_layers(glyph_page_uploads(*window.text), window.paint.list.instances, w, h);
    auto encoder = device->create_command_encoder("frame");
    renderer->render_frame(*encoder, target->create_view(), window_clear_color(window));
    renderer->submit_frame(std::move(encoder));
    note_held_layers(window, *renderer);
    // Read only after the frame was submitted, since until then the target does not hold this
    // drawing.
    const auto bytes = gpu::read_texture(*device, target);
    RgbaImage image{w, h, std::vector<uint8_t>(bytes.size())};
    std::memcpy(image.bytes.data(), bytes.data(), bytes.size());
    return image;
  }
};

}  // namespace oskel::test
