/*
 * Gives the tests a renderer on a software GPU and reads what it draws back as bytes. Frame ties
 * the parts together: it opens the device, owns the renderer, the glyph pages and the target, and
 * its draw() records the layers and the frame, submits them and copies the texture into an Image.
 * Its destructor checks for validation messages, so a test can fail there although its pixels were
 * right.
 */
#pragma once
// Offscreen rendering on the software driver for the renderer's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/readback.h"
#include "oskel-render/pass.h"
#include "oskel-render/renderer.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel::test {

struct Gpu {
  std::shared_ptr<kiv::gpu::Instance> instance;
  std::shared_ptr<kiv::gpu::Device> device;
};

inline Gpu open_gpu(kiv::gpu::Features features = {.timestamp_query = true, .shader_f64 = true}) {
  Gpu gpu;
  // The software driver has to be selected before the instance is created, as adapters are
  // requested from that instance. Validation is switched on so that Frame can count its messages
  // at the end.
  kiv::testkit::use_software_gpu();
  auto instance = kiv::gpu::Instance::create({.validation = true});
  EXPECT_TRUE(instance) << instance.error().message;
  gpu.instance = *instance;
  auto adapter = gpu.instance->request_adapter(kiv::gpu::PowerPreference::LowPower);
  EXPECT_TRUE(adapter) << adapter.error().message;
  auto device = (*adapter)->request_device({"oskel", features, {}});
  EXPECT_TRUE(device) << device.error().message;
  gpu.device = *device;
  return gpu;
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> bytes;
  // Rows are tightly packed with four bytes per pixel, so in an image 20 wide pixel (8, 6) starts
  // at byte 512. The coordinates are not checked and must lie inside the image.
  Rgba at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  }
};

// Glyph atlas pages as the text system hands them over: page 0 first.
struct GlyphPages {
  std::vector<std::vector<std::uint8_t>> pixels;
  // Holds one entry per page in the same order as pixels: the half-open range of rows to upload,
  // or nothing. A test that writes pixels has to set it.
  std::vector<std::optional<std::pair<std::uint32_t, std::uint32_t>>> dirty;

  GlyphPages() { add(); }
  void add() {
    pixels.emplace_back(std::size_t{kGlyphAtlasSide} * kGlyphAtlasSide, 0);
    dirty.emplace_back();
  }
  // The uploads point at the entries of dirty. Calling add() may move those entries, so the list
  // is built anew for each draw.
  std::vector<GlyphPageUpload> uploads() {
    std::vector<GlyphPageUpload> out;
    for (std::size_t i = 0; i < pixels.size(); ++i) out.push_back({pixels[i], &dirty[i]});
    return out;
  }
};

// Renders `list` into a fresh W x H target of `format` cleared to transparent.
struct Frame {
  // The GPU handles come first so that they are ready when the renderer is created and are
  // released after it and the target.
  Gpu gpu;
  std::unique_ptr<Renderer> renderer;
  GlyphPages atlas;
  std::shared_ptr<kiv::gpu::Texture> target;
  kiv::gpu::TextureFormat format;

  explicit Frame(kiv::gpu::TextureFormat f = kiv::gpu::TextureFormat::Rgba8Unorm,
                 bool srgb_blend = false, std::optional<SpringData> springs = std::nullopt)
      : gpu(open_gpu()), format(f) {
    renderer = Renderer::create(gpu.device, f, srgb_blend, std::move(springs));
  }

  Image draw(std::span<const Instance> list, std::uint32_t width, std::uint32_t height,
             const EffectPainter* painter = nullptr) {
    // The target is kept while the size stays the same. That is enough for a clean picture because
    // render_frame clears it.
    if (!target || target->width() != width || target->height() != height) {
      target = gpu.device->create_texture(
          {"target", width, height, 1, format,
           kiv::gpu::TextureUsage::RenderAttachment | kiv::gpu::TextureUsage::CopySrc});
    }
    // Layers are prepared first, since the frame composites their textures. The glyph pages go
    // along each time, so changes to the atlas between draws are picked up.
    renderer->render_layers(atlas.uploads(), list, width, height);
    auto encoder = gpu.device->create_command_encoder("frame");
    renderer->render_frame(*encoder, target->create_view(), {0, 0, 0, 0}, painter);
    renderer->submit_frame(std::move(encoder));
    const auto bytes = kiv::gpu::read_texture(*gpu.device, target);
    Image image{width, height, {}};
    image.bytes.resize(bytes.size());
    std::memcpy(image.bytes.data(), bytes.data(), bytes.size());
    return image;
  }

  ~Frame() { EXPECT_EQ(gpu.instance->validation_messages(), 0u); }
};

inline Instance rect_record(float x, float y, float w, float h, Vec4 fill) {
  return Instance::rounded_rect({x, y, w, h}, {}, fill);
}

}  // namespace oskel::test
