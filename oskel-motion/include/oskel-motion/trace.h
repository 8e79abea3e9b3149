#pragma once
// Named numeric channels a window fills with meaningful quantities (scroll
// positions, presence levels, phases) for the tooling's trace writer, which
// reads the table once per frame. The table itself writes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oskel {

struct TraceLabel {
  std::int32_t group = 0;
  const char* text = nullptr;  // static text
};

struct TraceChannel {
  std::optional<double> value;  // rounded to four decimals
  std::optional<double> writer_slot;
  std::string name;
  std::string kind;  // "level", "phase" or "position"
  std::optional<TraceLabel> label;
  std::uint8_t described = 0;
};

struct TraceNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const;
};

struct MotionTrace {
  std::vector<TraceChannel> channels;  // in creation order; indices never change
  std::unordered_map<std::string, std::uint32_t, TraceNameHash, std::equal_to<>> index;
};

void trace_channel(MotionTrace& trace, std::string_view name, std::string_view kind, float value);
void trace_channel_label(MotionTrace& trace, std::string_view name, std::int32_t group,
                         const char* label);
void trace_channel_clear(MotionTrace& trace, std::string_view name);
const TraceChannel* trace_find(const MotionTrace& trace, std::string_view name);

// JSON string literal of a text: \n, \", \\ and \u00XX escapes, the rest as UTF-8.
std::string json_quote(std::string_view text);
void json_quote_into(std::string& out, std::string_view text);

}  // namespace oskel
