#pragma once
// Opening the playground from a handler: the request travels as a
// playground message in the frame's requests, so the window's playground
// (when it has one) carries it out at its next commit.

#include <optional>
#include <string>

#include "oskel-runtime/window_requests.h"

namespace oskel {

// Shows the playground at the story named (the current entry when none is
// named or none matches), first choosing the variant named, as a number
// from 1 or a name.
void open_playground_at(WindowRequests& requests, std::optional<std::string> story,
                        std::optional<std::string> variant);

struct PlaygroundOpenAt {
  std::optional<std::string> story;
  std::optional<std::string> variant;
  bool operator==(const PlaygroundOpenAt&) const = default;
};

// The message `open_playground_at` sends.
PlaygroundMessage playground_open_message(std::optional<std::string> story,
                                          std::optional<std::string> variant);

// The open request a message carries; none for every other message.
std::optional<PlaygroundOpenAt> playground_open_request(const PlaygroundMessage& message);

}  // namespace oskel
