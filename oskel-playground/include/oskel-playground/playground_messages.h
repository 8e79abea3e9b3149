#pragma once
// What the playground's buttons ask travels as playground messages in the
// window's request record, like any handler's request: the frame moves them
// to the playground's outbox once the handlers ran, and the playground's
// next commit reads them back here, in the order they were sent.

#include <optional>

#include "oskel-playground/key_commands.h"
#include "oskel-runtime/window_requests.h"

namespace oskel {

PlaygroundMessage playground_message(const PlaygroundCommand& command);

// None for a message no playground button sends (or a damaged one).
std::optional<PlaygroundCommand> playground_message_command(const PlaygroundMessage& message);

void send_playground_command(WindowRequests& requests, const PlaygroundCommand& command);

}  // namespace oskel
