#pragma once
// The motion recorder the tooling installs in a window: once per frame it
// writes one line of JSON with what moved or happened in that frame. Labels
// and values are written only when they differ from what it wrote before.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oskel-motion/store.h"
#include "oskel-motion/trace.h"

namespace oskel {

struct ComposedNode;
struct SceneTraceRecord;

struct RecorderNames {
  std::string class_text;
  std::string host_text;
  bool operator==(const RecorderNames&) const = default;
};

struct RecorderMeta {
  std::optional<std::string> label;
  std::optional<RecorderNames> names;
};

struct MotionRecorder {
  std::optional<double> previous_time;  // milliseconds
  std::string line;
  // The label records and values entries of a line, gathered apart and
  // reused from line to line like the line itself.
  std::string label_records;
  std::string value_entries;
  MotionTrace trace;
  std::string default_class;
  std::string default_host;
  std::vector<std::string> notes;
  std::ostream* output = nullptr;
  std::unordered_map<std::uint64_t, std::uint32_t> ids;
  std::unordered_map<std::uint32_t, std::array<float, 11>> values;
  std::unordered_map<NodeId, std::string> labels;
  std::unordered_map<NodeId, RecorderMeta> meta;
  std::unordered_map<NodeId, RecorderNames> names;
  double frame_rate = 60;
  float scale = 1;
  // Appends the trace channel members (the tooling's channel writer).
  std::function<void(MotionRecorder&, std::string&)> channel_writer;
};

std::uint32_t recorder_intern_id(MotionRecorder& recorder, std::uint64_t key);
bool recorder_set_label(MotionRecorder& recorder, NodeId node,
                        std::optional<std::string_view> label);
bool recorder_set_names(MotionRecorder& recorder, NodeId node, std::optional<RecorderNames> names);

void motion_frame_record(MotionRecorder& recorder, std::span<const ComposedNode> composed,
                         std::span<const NodeId> removed, std::span<const StoreEvent> events,
                         double store_clock, std::span<const SceneTraceRecord> trace);

// Shortest decimal form without an exponent; NaN, inf and -inf as such.
void append_number(std::string& out, double value);
double round_to(double value, int decimals);

}  // namespace oskel
