#pragma once
// Where a headless run draws: a GPU device of its own (lavapipe needs no
// display), the window's renderer and an offscreen target of the window's
// pixel size. Frames are drawn premultiplied and converted to straight alpha,
// so the pixels read back are what a PNG expects.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"
#include "gpu/gpu.h"
#include "oskel-render/renderer.h"
#include "oskel-render/straight_alpha.h"

namespace oskel {

class OffscreenTarget {
 public:
  static kiv::Result<OffscreenTarget> create(std::uint32_t width, std::uint32_t height);

  // What a renderer of its own draws over the frame before the conversion:
  // an overlay whose text is laid out by a text system of its own brings
  // that system's glyph pages.
  struct Overlay {
    Renderer* renderer = nullptr;
    std::span<const GlyphPageUpload> glyph_pages;
    std::span<const Instance> instances;
  };
  // A renderer for such an overlay, for this target's format.
  std::unique_ptr<Renderer> overlay_renderer() const;

  // Prepares and encodes one frame of `instances` over `clear` (premultiplied
  // linear RGBA), with the overlay over it when one is given, converted to
  // straight alpha in the target; the caller may record more (a readback
  // copy) before `submit`.
  std::unique_ptr<kiv::gpu::CommandEncoder> encode(std::span<const GlyphPageUpload> glyph_pages,
                                                   std::span<const Instance> instances,
                                                   const std::array<float, 4>& clear,
                                                   const Overlay* overlay = nullptr);
  void submit(std::unique_ptr<kiv::gpu::CommandEncoder> encoder);

  // RGBA, 8 bits a channel, sRGB-encoded, straight alpha.
  const std::shared_ptr<kiv::gpu::Texture>& texture() const { return m_target; }
  const std::shared_ptr<kiv::gpu::Device>& device() const { return m_device; }

  std::uint32_t width() const { return m_width; }
  std::uint32_t height() const { return m_height; }
  Renderer& renderer() { return *m_renderer; }

 private:
  std::shared_ptr<kiv::gpu::Instance> m_instance;
  std::shared_ptr<kiv::gpu::Device> m_device;
  std::unique_ptr<Renderer> m_renderer;
  // The renderer whose uploads the encoder `encode` returned carries.
  Renderer* m_submitting = nullptr;
  StraightAlpha m_straight;
  std::shared_ptr<kiv::gpu::Texture> m_target;
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
};

}  // namespace oskel
