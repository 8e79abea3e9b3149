/*
 * Gives each window a surface and a GPU context, sharing one context between windows where it
 * fits. The slot refers to the context weakly, so the windows' own references keep it alive. When
 * the shared context is gone or unsuitable, a new instance, adapter and device are made and take
 * its place in the slot.
 */
#include "oskel-app/gpu_context.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "oskel-app/compositor_gpu.h"
#include "oskel-render/gpu_choice.h"

namespace oskel {

namespace {

// Instances are made one at a time (the tooling runs make theirs too).
std::mutex& instance_lock() {
  // Created on first use, so it is ready whenever the first instance is made.
  static std::mutex lock;
  return lock;
}

}  // namespace

kiv::Result<std::shared_ptr<kiv::gpu::Instance>> make_gpu_instance() {
  std::lock_guard lock(instance_lock());
  // Read under the lock; validation is on only when the value is exactly "1".
  const char* validation = std::getenv("OSKEL_GPU_VALIDATION");
  return kiv::gpu::Instance::create(
      {.validation = validation && std::string_view(validation) == "1"});
}

kiv::Result<std::shared_ptr<kiv::gpu::Surface>> make_window_surface(
    kiv::gpu::Instance& instance, const kiv::window::Window& window) {
  if (window.backend() == kiv::window::Backend::wayland) {
    const auto handles = window.wayland_handles();
    return instance.create_surface_wayland(static_cast<wl_display*>(handles.display),
                                           static_cast<wl_surface*>(handles.surface));
  }
  const auto handles = window.x11_handles();
  return instance.create_surface_xcb(static_cast<xcb_connection_t*>(handles.xcb_connection),
                                     handles.window);
}

kiv::Result<WindowGpu> acquire_window_gpu(GpuSlot& slot, const kiv::window::Window& window,
                                          bool transparent, kiv::gpu::Features required) {
  if (auto shared = slot.context.lock()) {
    // A failure here is not returned: the code below tries again with a new instance.
    auto surface = make_window_surface(*shared->instance, window);
    // The shared device serves the window when it has every feature the
    // window needs that its adapter offers at all.
    const kiv::gpu::Features& offered = shared->adapter->features();
    const kiv::gpu::Features& enabled = shared->device->features();
    // A feature the adapter lacks does not rule out sharing, but one it offers and the device was
    // made without does.
    const bool features_met =
        (!required.timestamp_query || !offered.timestamp_query || enabled.timestamp_query) &&
        (!required.shader_f64 || !offered.shader_f64 || enabled.shader_f64);
    if (surface && features_met && shared->adapter->can_present(**surface) &&
        (!transparent || transparent_alpha_mode(*shared->adapter, **surface))) {
      return WindowGpu{std::move(shared), std::move(*surface)};
    }
  }
  auto instance = KIV_TRY(make_gpu_instance());
  auto surface = KIV_TRY(make_window_surface(*instance, window));
  auto choice = KIV_TRY(choose_gpu(*instance, surface.get(), required, transparent,
                                   compositor_gpu_identifier(window)));
  auto context = std::make_shared<GpuContext>(
      GpuContext{std::move(instance), std::move(choice.adapter), std::move(choice.device)});
  // Set only after every step has succeeded, so an error leaves the slot as it was. Windows on the
  // previous context keep it through their own references.
  slot.context = context;
  return WindowGpu{std::move(context), std::move(surface)};
}

}  // namespace oskel
