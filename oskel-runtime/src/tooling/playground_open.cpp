#include "oskel-runtime/playground_open.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace oskel {

namespace {

// The message's first byte is its kind; an open then carries whether a
// variant follows, so an empty variant text still counts as given.
constexpr std::uint8_t kOpenAt = 1;

}  // namespace

PlaygroundMessage playground_open_message(std::optional<std::string> story,
                                          std::optional<std::string> variant) {
  std::vector<std::uint8_t> bytes(2 + (variant ? variant->size() : 0));
  bytes[0] = kOpenAt;
  bytes[1] = variant ? 1 : 0;
  if (variant)
    for (std::size_t i = 0; i < variant->size(); ++i)
      bytes[2 + i] = static_cast<std::uint8_t>((*variant)[i]);
  return {std::move(story), std::move(bytes)};
}

void open_playground_at(WindowRequests& requests, std::optional<std::string> story,
                        std::optional<std::string> variant) {
  requests.playground_messages.push_back(
      playground_open_message(std::move(story), std::move(variant)));
}

std::optional<PlaygroundOpenAt> playground_open_request(const PlaygroundMessage& message) {
  const std::vector<std::uint8_t>& bytes = message.bytes;
  if (bytes.size() < 2 || bytes[0] != kOpenAt || bytes[1] > 1) return std::nullopt;
  PlaygroundOpenAt open{message.text, std::nullopt};
  if (bytes[1] == 1) open.variant.emplace(bytes.begin() + 2, bytes.end());
  return open;
}

}  // namespace oskel
