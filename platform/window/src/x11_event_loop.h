/*
 * Declares the factory that builds an X11 event loop around a shared proxy channel.
 */
#pragma once

#include <memory>

#include "proxy_channel.h"
#include "window/event_loop.h"
#include "x11_shared.h"

namespace kiv::window::detail {

Result<std::unique_ptr<EventLoop>> create_x11_event_loop(std::shared_ptr<ProxyChannel> channel);

}  // namespace kiv::window::detail
