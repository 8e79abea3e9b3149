#pragma once
// What a window keeps between commits for commit motion: the matched ids of
// the last commit, the flights still under way and the word-reveal state of
// revealing texts.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oskel-motion/loop.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/store.h"
#include "oskel-render/instance.h"
#include "oskel-runtime/motion_sampling.h"
#include "oskel-runtime/row_motion_state.h"
#include "oskel-runtime/scale_offsets.h"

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

// A request, queued by the frame before its commit, that the node `path`
// names (its key, or a key path) fly in from the window point where its
// content was.
struct FlightRequest {
  std::string path;
  std::array<float, 2> point{};
};

// How far a text has been revealed word by word: the words still waiting
// (byte offset, start time), the length queued so far and the key of the
// text they were queued for.
struct WordReveal {
  std::vector<std::pair<uint32_t, double>> pending;
  uint64_t revealed = 0;
  uint64_t text_key = 0;
  float duration = 0;
};

// Text carried from where it was shown to the node that shows it now: the
// old glyphs fade out while they travel, the node's own text fades in. The
// paint phase draws it above everything and retires it when it has landed.
struct TextFlight {
  NodeId node = 0;                      // the flying node
  std::string source_path;              // the text node the text came from
  std::string target_path;              // the text node that shows it now
  std::vector<Instance> source_glyphs;  // as painted at the source, device pixels
  std::array<float, 4> source{};        // the source text frame, points (x, y, w, h)
  float source_scale = 1;               // the window scale the source glyphs were painted at
  FlightProgress progress;              // 0 at the source, 1 landed
  // Written by the paint phase each frame.
  std::array<float, 4> rect{};  // the travelling text frame, points
  std::array<float, 4> clip{};  // the target's clip inside the window, points (x0, y0, x1, y1)
  float outgoing = 1, incoming = 0;
  bool travels_far = false;  // the text changes its height by more than 2 points
  // A flight a view asked for by key starts where its text showed and waits
  // for its landing (text_flight_capture.h); the others know their target.
  std::array<uint64_t, 3> flight_words{};
  bool awaiting_landing = false;
  uint64_t captured_at_commit = 0;
};

// Where a text asked to be landed on sits after the commit: the flight words
// of its request and the text's content frame (points, x, y, w, h).
struct TextFlightLanding {
  std::array<uint64_t, 3> flight_words{};
  std::array<float, 4> frame{};
};

// What a window keeps of the motion between commits: matched nodes and
// flights for the next commit, text flights and word reveals in the air,
// loops, offsets that follow a scale, and the window's motion settings.
struct MotionState {
  std::vector<MatchedEntry> matched_ids;  // tree order of the last commit
  std::vector<PendingFlight> flights;
  std::vector<FlightRequest> flight_requests;  // taken by the next commit
  std::vector<TravelRecord> travel_records;    // one per node flown in on request
  std::vector<TextFlight> text_flights;
  std::vector<TextFlightLanding> text_landings;  // the last frame's landings
  std::unordered_map<NodeId, WordReveal> word_reveals;
  std::unordered_map<NodeId, LoopTrack> loops;  // one per looping node
  // Some node ran at a motion rate other than 1 after the last commit.
  uint8_t rates_in_use = 0;
  // The scene still moved at the last frame step: input that arrives now
  // lets hover follow the pointer through the motion.
  bool scene_busy = false;

  // Nodes whose offset follows their scale (scale_offsets.h).
  std::vector<ScaleOffsetRecord> scale_offsets;
  RowMotionState row_motion;  // virtual stacks' rows (row_motion.h)
  uint8_t motion_off = 0;
  float time_scale = 1.0f;
};

}  // namespace oskel
