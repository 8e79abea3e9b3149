/*
 * Writes each frame as one line of JSON that holds only what changed. motion_frame_record compares
 * every composed node with the labels and rounded values it last wrote, so a reader has to apply
 * the lines in order. Node ids are replaced by small numbers given out on first use, which also
 * key the value cache. The text buffers belong to the recorder and are reused from frame to frame.
 */
#include "oskel-motion/recorder.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "oskel-motion/scene.h"

namespace oskel {

namespace {

void append_unsigned(std::string& out, std::uint64_t v) {
  out += std::to_string(v);
}

// Formats as float and not as double, because the shortest digits depend on the type: 0.1f prints
// as 0.1 here but as 0.10000000149011612 once widened.
void append_float(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, r.ptr);
}

float round_f32(float value, int decimals) {
  const float scale = decimals == 3 ? 1000.0f : 100.0f;
  return std::round(value * scale) / scale;
}

// Two NaN fields count as equal. Nodes without a clip hold NaN in four fields, and a plain
// comparison would write them again every frame.
bool same_key(const std::array<float, 11>& a, const std::array<float, 11>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}

}  // namespace

double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

void append_number(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  // Without an exponent a double can take more than 300 characters, hence the larger buffer.
  char buffer[512];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, r.ptr);
}

std::uint32_t recorder_intern_id(MotionRecorder& recorder, std::uint64_t key) {
  const auto [it, inserted] =
      recorder.ids.try_emplace(key, static_cast<std::uint32_t>(recorder.ids.size() + 1));
  return it->second;
}

// Returns whether anything changed. An empty optional deletes the label, and reports false if
// there was none.
bool recorder_set_label(MotionRecorder& recorder, NodeId node,
                        std::optional<std::string_view> label) {
  if (!label) return recorder.labels.erase(node) > 0;
  const auto it = recorder.labels.find(node);
  if (it != recorder.labels.end() && it->second == *label) return false;
  recorder.labels[node] = std::string(*label);
  return true;
}

bool recorder_set_names(MotionRecorder& recorder, NodeId node, std::optional<RecorderNames> names) {
  if (!names) return recorder.names.erase(node) > 0;
  const auto it = recorder.names.find(node);
  if (it != recorder.names.end() && it->second == *names) return false;
  recorder.names[node] = std::move(*names);
  return true;
}

void motion_frame_record(MotionRecorder& rec, std::span<const ComposedNode> composed,
                         std::span<const NodeId> removed, std::span<const StoreEvent> events,
                         double store_clock, std::span<const SceneTraceRecord> trace) {
  std::string& line = rec.line;
  line.clear();
  const double t = store_clock * 1000.0;
  // Counts the frame intervals since the last record: at a rate of 60, a gap of 50 ms gives 3. The
  // first record, a repeated time and a clock that runs backwards all give 1.
  std::uint64_t n = 1;
  if (rec.previous_time) {
    const double q = std::round((t - *rec.previous_time) / (1000.0 / rec.frame_rate));
    if (std::isnan(q) || q < 1.0)
      n = 1;
    else if (q >= 1.8446744073709552e19)
      n = std::numeric_limits<std::uint64_t>::max();
    else
      n = static_cast<std::uint64_t>(q);
  }
  rec.previous_time = t;

  line += "{\"t\":";
  append_number(line, round_to(t, 3));
  line += ",\"n\":";
  append_unsigned(line, n);
  line += ",\"sc\":";
  append_float(line, rec.scale);

  if (!events.empty() || !rec.notes.empty()) {
    line += ",\"ev\":[";
    bool first = true;
    auto item = [&](const std::string& text) {
      if (!first) line += ',';
      first = false;
      json_quote_into(line, text);
    };
    for (const StoreEvent& e : events) {
      if (e.kind == StoreEventKind::settled)
        item("settled " + std::to_string(e.node) + ":" + std::to_string(e.prop));
      else
        item("completed #" + std::to_string(e.token) + (e.completed ? "" : " (replaced)"));
    }
    for (const std::string& note : rec.notes) item(note);
    // Notes belong to a single frame and must not appear in the next one.
    rec.notes.clear();
    line += ']';
  }

  // Labels and values are collected in a single pass over the nodes but written after the trace,
  // so each gets its own buffer.
  std::string& labels_out = rec.label_records;
  std::string& values_out = rec.value_entries;
  labels_out.clear();
  values_out.clear();
  for (const ComposedNode& c : composed) {
    const std::uint32_t id = recorder_intern_id(rec, c.node);

    RecorderMeta now;
    if (const auto l = rec.labels.find(c.node); l != rec.labels.end()) now.label = l->second;
    if (const auto m = rec.names.find(c.node); m != rec.names.end()) now.names = m->second;
    RecorderMeta& cached = rec.meta[c.node];  // absent equals absent
    if (!(cached.label == now.label && cached.names == now.names)) {
      cached = now;
      if (!labels_out.empty()) labels_out += ',';
      labels_out += "{\"id\":";
      append_unsigned(labels_out, id);
      labels_out += ",\"cls\":";
      json_quote_into(labels_out, now.names ? now.names->class_text : rec.default_class);
      labels_out += ",\"nm\":";
      json_quote_into(labels_out, now.label ? *now.label : std::to_string(c.node));
      labels_out += ",\"host\":";
      json_quote_into(labels_out, now.names ? now.names->host_text : rec.default_host);
      if (c.has_parent) {
        labels_out += ",\"pv\":";
        // The parent may get its number here, before its own entry has been written.
        append_unsigned(labels_out, recorder_intern_id(rec, c.parent));
      }
      labels_out += '}';
    }

    const float l = c.rect[0], tp = c.rect[1], w = c.rect[2], h = c.rect[3];
    // Insets of a quarter unit or less on all sides do not count as a clip.
    const bool clipped =
        c.mask[0] > 0.25f || c.mask[1] > 0.25f || c.mask[2] > 0.25f || c.mask[3] > 0.25f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::array<float, 4> clip{nan, nan, nan, nan};
    if (clipped)
      clip = {l + c.mask[0], tp + c.mask[1], std::max(w - c.mask[0] - c.mask[2], 0.0f),
              std::max(h - c.mask[1] - c.mask[3], 0.0f)};
    // Comparing rounded values keeps tiny movement out of the record: going from 10.001 to 10.002
    // writes nothing. An absent clip stays NaN, so gaining or losing one changes the key.
    const std::array<float, 11> key{round_f32(l, 2),
                                    round_f32(tp, 2),
                                    round_f32(w, 2),
                                    round_f32(h, 2),
                                    round_f32(c.opacity, 2),
                                    round_f32(c.radius[0], 2),
                                    round_f32(static_cast<float>(c.flags), 2),
                                    round_f32(clip[0], 2),
                                    round_f32(clip[1], 2),
                                    round_f32(clip[2], 2),
                                    round_f32(clip[3], 2)};
    const auto cached_values = rec.values.find(id);
    // Skips only the values; a label change for a node that stands still has already been added
    // above.
    if (cached_values != rec.values.end() && same_key(cached_values->second, key)) continue;
    rec.values[id] = key;
    if (!values_out.empty()) values_out += ',';
    values_out += '[';
    append_unsigned(values_out, id);
    // The rounding is done again in double, because a rounded float would print its long binary
    // expansion.
    for (const float v : {l, tp, w, h}) {
      values_out += ',';
      append_number(values_out, round_to(v, 2));
    }
    values_out += ',';
    append_number(values_out, round_to(c.opacity, 3));
    values_out += ',';
    append_number(values_out, round_to(c.radius[0], 2));
    values_out += ',';
    append_unsigned(values_out, c.flags);
    // An entry has 8 numbers without a clip and 12 with one, so its length tells a reader which it
    // is.
    if (clipped)
      for (const float v : clip) {
        values_out += ',';
        append_number(values_out, round_to(v, 2));
      }
    values_out += ']';
  }

  if (!trace.empty()) {
    line += ",\"ai\":[";
    for (std::size_t i = 0; i < trace.size(); ++i) {
      const SceneTraceRecord& r = trace[i];
      if (i) line += ',';
      line += '[';
      append_unsigned(line, recorder_intern_id(rec, r.node));
      // Stays all zero for a traced node that is not among the composed ones.
      std::array<float, 4> rect{};
      for (const ComposedNode& c : composed)
        if (c.node == r.node) {
          rect = c.rect;
          break;
        }
      for (const float v : rect) {
        line += ',';
        append_number(line, round_to(v, 2));
      }
      line += ',';
      append_unsigned(line, r.change_bits);
      line += ',';
      // Written in whole thousandths, so 0.5 becomes 500.
      append_float(line, std::round(r.value * 1000.0f));
      line += ']';
    }
    line += ']';
  }
  if (!labels_out.empty()) {
    line += ",\"m\":[";
    line += labels_out;
    line += ']';
  }
  if (!values_out.empty()) {
    line += ",\"e\":[";
    line += values_out;
    line += ']';
  }
  if (!removed.empty()) {
    line += ",\"g\":[";
    for (std::size_t i = 0; i < removed.size(); ++i) {
      const std::uint32_t id = recorder_intern_id(rec, removed[i]);
      // Forgetting the values makes a node that comes back get written again even if nothing about
      // it differs.
      rec.values.erase(id);
      if (i) line += ',';
      append_unsigned(line, id);
    }
    line += ']';
  }
  // Runs before the closing brace, while the object is still open, so that further fields can go
  // on the same line.
  if (rec.channel_writer) rec.channel_writer(rec, line);
  line += "}\n";
  if (rec.output) {
    rec.output->write(line.data(), static_cast<std::streamsize>(line.size()));
    rec.output->flush();
    rec.output->clear();  // a failed write is dropped; the next frame tries again
  }
}

}  // namespace oskel
