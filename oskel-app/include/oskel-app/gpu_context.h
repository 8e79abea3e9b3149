#pragma once
// The GPU device that windows share: one `GpuContext` serves every window
// whose surface it can present to, so a further window costs a surface and
// a configuration, not a device. Hosts hold the context; the loop-wide slot
// only remembers the newest one weakly.

#include <memory>
#include <optional>

#include "base/result.h"
#include "gpu/gpu.h"
#include "window/window.h"

namespace oskel {

struct GpuContext {
  std::shared_ptr<kiv::gpu::Instance> instance;
  std::shared_ptr<kiv::gpu::Adapter> adapter;
  std::shared_ptr<kiv::gpu::Device> device;
};

// Shared by the hosts of one event loop (UI thread only).
struct GpuSlot {
  std::weak_ptr<GpuContext> context;
};

// A GPU instance; with OSKEL_GPU_VALIDATION=1 in the environment the
// Vulkan validation layers report every misuse.
kiv::Result<std::shared_ptr<kiv::gpu::Instance>> make_gpu_instance();

// A surface for the OS window on `instance`, from its raw handles.
kiv::Result<std::shared_ptr<kiv::gpu::Surface>> make_window_surface(
    kiv::gpu::Instance& instance, const kiv::window::Window& window);

// The surface and the context to draw it with: the slot's context when it
// can present to the new surface (and offers transparency when asked),
// else a new instance, adapter and device, which then fill the slot.
struct WindowGpu {
  std::shared_ptr<GpuContext> context;
  std::shared_ptr<kiv::gpu::Surface> surface;
};
kiv::Result<WindowGpu> acquire_window_gpu(GpuSlot& slot, const kiv::window::Window& window,
                                          bool transparent, kiv::gpu::Features required = {});

}  // namespace oskel
