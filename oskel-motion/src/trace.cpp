/*
 * Keeps the named channels of a motion trace and quotes text for JSON. Channels sit in a vector in
 * order of first use, and a hash index maps each name to its position there. Setting a value
 * creates a missing channel, while labelling or clearing an unknown name does nothing. A change of
 * kind or label sets described back to 0; a new value alone leaves it as it was.
 */
#include "oskel-motion/trace.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "oskel-motion/stop.h"

namespace oskel {

namespace {

constexpr std::uint64_t kFxSeed = 0x517CC1B727220A95ull;

std::uint64_t fx_add(std::uint64_t hash, std::uint64_t word) {
  return (std::rotl(hash, 5) ^ word) * kFxSeed;
}

TraceChannel* find_channel(MotionTrace& trace, std::string_view name) {
  const auto it = trace.index.find(name);
  return it == trace.index.end() ? nullptr : &trace.channels[it->second];
}

}  // namespace

std::size_t TraceNameHash::operator()(std::string_view name) const {
  // FxHash over the name's bytes, eight at a time, then the 0xff terminator.
  std::uint64_t hash = 0;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + i, 8);
    hash = fx_add(hash, word);
  }
  // Bytes left after the last whole word go in singly: an 11-byte name adds one word, three bytes
  // and the terminator.
  for (; i < name.size(); ++i) hash = fx_add(hash, static_cast<unsigned char>(name[i]));
  return fx_add(hash, 0xff);
}

void trace_channel(MotionTrace& trace, std::string_view name, std::string_view kind, float value) {
  // A NaN or infinity neither creates a channel nor replaces the last value.
  if (!std::isfinite(value)) return;
  if (kind != "level" && kind != "phase" && kind != "position")
    misuse_stop("unknown trace channel kind");
  TraceChannel* channel = find_channel(trace, name);
  if (!channel) {
    const auto index = static_cast<std::uint32_t>(trace.channels.size());
    trace.channels.push_back(TraceChannel{std::nullopt, std::nullopt, std::string(name),
                                          std::string(kind), std::nullopt, 0});
    trace.index.emplace(std::string(name), index);
    channel = &trace.channels.back();
  }
  if (channel->kind != kind) {
    channel->kind = std::string(kind);
    channel->described = 0;
  }
  // Four decimals are kept, so 0.123456 is stored as 0.1235.
  channel->value = std::round(static_cast<double>(value) * 10000.0) / 10000.0;
}

void trace_channel_label(MotionTrace& trace, std::string_view name, std::int32_t group,
                         const char* label) {
  TraceChannel* channel = find_channel(trace, name);
  if (!channel) return;
  if (channel->label && channel->label->group == group &&
      std::string_view(channel->label->text) == std::string_view(label))
    return;
  channel->label = TraceLabel{group, label};
  channel->described = 0;
}

void trace_channel_clear(MotionTrace& trace, std::string_view name) {
  // The entry stays in the vector, so the positions held by the index remain valid.
  if (TraceChannel* channel = find_channel(trace, name)) channel->value.reset();
}

const TraceChannel* trace_find(const MotionTrace& trace, std::string_view name) {
  const auto it = trace.index.find(name);
  return it == trace.index.end() ? nullptr : &trace.channels[it->second];
}

void json_quote_into(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    // Where char is signed, bytes from 0x80 up would compare below 0x20 and be escaped; as
    // unsigned they pass through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

std::string json_quote(std::string_view text) {
  std::string out;
  json_quote_into(out, text);
  return out;
}

}  // namespace oskel
