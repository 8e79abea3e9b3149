#pragma once
// Whether a frame the runtime just built would show exactly the pixels the
// window already shows: the same records bit for bit, the same clear colour
// and size, and no glyph or image texels waiting to be uploaded. Such a frame
// is neither rasterised nor presented, so a pass that changed only state
// nobody sees (a selection listener's commit, a timer that moved nothing)
// costs the window no present and the X server no damage.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-render/renderer.h"
#include "oskel-runtime/frame_snapshot.h"

namespace oskel {

struct FramePixelsInput {
  std::span<const Instance> instances;
  std::span<const GlyphPageUpload> glyph_pages;
  const ImageAtlas* images = nullptr;
  std::array<float, 4> clear{};
  std::array<std::uint32_t, 2> size{};
  // A frame of the element runtime is kept as the runtime's snapshot, which
  // also keeps nothing, and matches nothing, while the window has work
  // waiting; the surface's format and the scale are compared too.
  const WindowRuntimeCore* runtime = nullptr;
  std::uint32_t format = 0;
  float scale = 1;
};

class PresentedFrame {
 public:
  // True when `frame` shows what the last remembered frame showed.
  bool same_pixels(const FramePixelsInput& frame) const;
  // The frame reached the screen: later frames are compared with it.
  void remember(const FramePixelsInput& frame);
  // The screen may no longer hold the remembered frame (a new swapchain, a
  // failed present): the next frame is drawn whatever it holds.
  void forget() {
    m_known = false;
    m_snapshot = {};
  }

 private:
  bool m_known = false;
  FrameSnapshot m_snapshot;  // frames of the element runtime
  std::vector<Instance> m_instances;
  std::array<float, 4> m_clear{};
  std::array<std::uint32_t, 2> m_size{};
};

}  // namespace oskel
