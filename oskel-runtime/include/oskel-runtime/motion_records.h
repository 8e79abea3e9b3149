#pragma once
// What a window keeps between commits for commit motion: the matched ids of
// the last commit, the flights still under way and the word-reveal state of
// revealing texts.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oskel-motion/store.h"

namespace oskel {

// One matched id of the last commit and the node that carried it.
struct MatchedEntry {
  std::shared_ptr<const std::string> id;
  NodeId node = 0;
};

// A destination still flying toward the rect it had when its flight started.
struct PendingFlight {
  NodeId node = 0;
  std::array<float, 4> rect{};  // x, y, width, height
};

// A request, queued by the frame before its commit, that the node carrying
// `path` fly in from the window point where its content was.
struct FlightRequest {
  std::string path;
  std::array<float, 2> point{};
};

// How far a text has been revealed word by word: the words still waiting
// (byte offset, start time) and the length queued so far.
struct WordReveal {
  std::vector<std::pair<uint32_t, double>> pending;
  uint64_t revealed = 0;
  float duration = 0;
};

}  // namespace oskel
