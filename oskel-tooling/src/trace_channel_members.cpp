/*
 * Appends to one trace line what changed in the motion channels since the previous call: channels
 * declared, values sampled and channels ended. Each channel keeps its last written state, so calls
 * must follow the order of the lines.
 */
#include "oskel-tooling/trace_channel_members.h"

#include <cmath>
#include <cstdint>

#include "oskel-tooling/decimal_text.h"

namespace oskel {

void write_trace_channels(MotionTrace& channels, std::string& line, const ChannelMemberKeys& keys) {
  std::string declarations, samples, ends;
  auto add = [](std::string& text, const std::string& item) {
    if (!text.empty()) text += ',';
    text += item;
  };
  for (std::uint32_t i = 0; i < channels.channels.size(); ++i) {
    TraceChannel& channel = channels.channels[i];
    // Ids are positions counted from one: the channel at index 0 is id 1. A channel that moved in
    // the list would change its id.
    const std::string number = std::to_string(i + 1);
    const bool active = channel.value.has_value();
    // Still holds the previous call's value; the end of the loop body overwrites it.
    const bool was_active = channel.writer_slot.has_value();
    // A new kind or label clears `described`: the channel is declared again.
    if (active && !channel.described) {
      std::string item = "{\"id\":" + number + ",\"name\":" + json_quote(channel.name) +
                         ",\"kind\":" + json_quote(channel.kind);
      if (channel.label)
        item += ", \"owner\":" + std::to_string(channel.label->group) +
                ",\"unit\":" + json_quote(channel.label->text);
      add(declarations, item + "}");
      channel.described = 1;
    }
    // A steady value is written once: 0, 0, 5 gives samples on the first and third calls. NaN is
    // written on each call.
    if (active &&
        (!was_active || std::isnan(*channel.value) || *channel.value != *channel.writer_slot))
      add(samples, "[" + number + "," + shortest_decimal(*channel.value) + "]");
    if (!active && was_active) add(ends, number);
    channel.writer_slot = channel.value;
  }
  const auto member = [&line](const char* key, const std::string& items) {
    if (!items.empty()) line += std::string(",\"") + key + "\":[" + items + "]";
  };
  member(keys.declared, declarations);
  member(keys.samples, samples);
  member(keys.ended, ends);
}

}  // namespace oskel
