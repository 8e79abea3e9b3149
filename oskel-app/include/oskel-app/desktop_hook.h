#pragma once
// A window that draws itself on the GPU instead of through the framework's
// layers: it names the device features it needs, renders its frame into the
// target it is given, says whether it is animating, and may say something
// when the run ends. An OS window's host and the tooling's virtual desktop
// both call the rendering; every window's features are asked before a
// device is chosen for it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gpu/gpu.h"

namespace oskel {

class WindowFrames;
class Renderer;

// Bits of the first feature word; the second word has none defined yet.
enum class DesktopFeature : std::uint64_t { timestamp_query = 1, shader_f64 = 2 };

using FeatureWords = std::array<std::uint64_t, 2>;

// The device features the words name.
kiv::gpu::Features features_of(const FeatureWords& words);
// Both sets of words together.
FeatureWords combine_features(const FeatureWords& a, const FeatureWords& b);

struct DesktopHookFrame {
  kiv::gpu::Device& device;
  kiv::gpu::CommandEncoder& encoder;
  const std::shared_ptr<kiv::gpu::TextureView>& target;
  kiv::gpu::TextureFormat format = kiv::gpu::TextureFormat::Rgba8UnormSrgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // On the virtual desktop: the frame's tick interval (seconds) and the
  // milliseconds the frame has taken so far. On an OS window: the frame's
  // time (monotonic clock, milliseconds) and the window's logical width.
  double interval = 0;
  double step_ms = 0;
  WindowFrames& window;
  Renderer& renderer;
};

class DesktopHook {
 public:
  virtual ~DesktopHook() = default;
  virtual FeatureWords required_features() const { return {0, 0}; }
  // Replaces the framework's own layer rendering of the window.
  virtual void render(DesktopHookFrame& frame) = 0;
  // While true an OS window keeps drawing frames on the wall clock (the
  // virtual desktop steps its own time and does not ask).
  virtual bool animating() const { return false; }
  // A line for the end of the run, or none.
  virtual std::optional<std::string> report(kiv::gpu::Device& device) {
    (void)device;
    return std::nullopt;
  }
};

}  // namespace oskel
