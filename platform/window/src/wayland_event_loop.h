#pragma once

#include <memory>

#include "proxy_channel.h"
#include "wayland_shared.h"
#include "window/event_loop.h"

namespace kiv::window::detail {

Result<std::unique_ptr<EventLoop>> create_wayland_event_loop(std::shared_ptr<ProxyChannel> channel);
// Over a connection the caller made (tests reach into the shared state).
std::unique_ptr<EventLoop> create_wayland_event_loop(std::shared_ptr<WaylandShared> shared,
                                                     std::shared_ptr<ProxyChannel> channel);

}  // namespace kiv::window::detail
