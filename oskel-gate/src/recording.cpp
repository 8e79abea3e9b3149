/*
 * Turns the snapshots and paints of successive frames into one history per node, which the checks
 * then query by frame. gate_record_frame appends at most one sample per node and frame and puts a
 * paint entry at the same index, so samples stay sorted by frame and an index into samples also
 * finds the paint. gate_record_raster files a picture under the frame recorded last, so it has to
 * follow gate_record_frame for that frame. gate_frame_raster makes such a picture, or hands back
 * the previous one. The lookups at the end rest on the sorted order.
 */
#include "oskel-gate/recording.h"

#include <algorithm>
#include <unordered_set>

namespace oskel {

// Returns a reference into `p`, so `p` has to outlive it. The default doubles as the outline case:
// a property without a label here reads as the outline colour.
const Rgba& paint_colour(const GatePaint& p, PaintProperty property) {
  switch (property) {
    case PaintProperty::fill:
      return p.fill;
    case PaintProperty::border:
      return p.border;
    case PaintProperty::text_color:
      return p.text_color;
    case PaintProperty::shadow:
      return p.shadow;
    case PaintProperty::gradient:
      return p.gradient;
    default:
      return p.outline;
  }
}

namespace {

bool has_text(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// Whether each snapshot shows content itself or through a descendant.
std::vector<bool> shows_content(const std::vector<NodeSnapshot>& snapshots) {
  const std::size_t n = snapshots.size();
  std::vector<bool> has_child(n, false), shows(n, false);
  // A parent index outside the list counts as no parent, here and in the recording loop below.
  for (const NodeSnapshot& s : snapshots)
    if (s.parent && *s.parent < n) has_child[*s.parent] = true;
  // Children follow their parents, so walking backwards finishes every
  // child before its parent.
  for (std::size_t i = n; i-- > 0;) {
    const NodeSnapshot& s = snapshots[i];
    bool own = false;
    // A leaf counts as content even without fill or text. So a transparent leaf at opacity 0.5
    // shows, while a transparent container at 0.5 waits for a descendant to show.
    if (s.fill[3] > 0.01f || has_text(s.text) || !has_child[i]) own = s.opacity > 0.02f;
    if (own) shows[i] = true;
    // A child listed before its parent would mark the parent after the parent's own turn, and the
    // grandparent would miss it.
    if (shows[i] && s.parent && *s.parent < n) shows[*s.parent] = true;
  }
  return shows;
}

std::uint8_t sample_flags(const NodeSnapshot& s, bool shows) {
  std::uint8_t flags = 0;
  if (s.exiting) flags |= sample_flag::exiting;
  if (s.motion_c) flags |= sample_flag::motion_c;
  if (s.motion_b != 0 || s.motion_a == 1) flags |= sample_flag::motion_ab;
  if (s.motion_mask != 0) flags |= sample_flag::motion_mask;
  if (s.motion_d) flags |= sample_flag::motion_d;
  if (s.role == "text") flags |= sample_flag::text;
  if (shows) flags |= sample_flag::shows;
  return flags;
}

// Splits by role: focusable nodes other than links log into `labels`, the rest into `texts`. The
// text sequence "A", blank, "A" leaves one entry in `texts`, where blanks are skipped, but three
// in `labels`.
void record_texts(GateNode& node, const NodeSnapshot& s, std::uint64_t frame) {
  const bool label_bearing = s.focusable && s.role != "link";
  if (!label_bearing) {
    if (has_text(s.text) && (node.texts.empty() || node.texts.back().text != *s.text))
      node.texts.push_back({frame, *s.text});
    return;
  }
  // A label that is cleared is recorded too: a button going blank is news.
  const std::string label = s.text.value_or("");
  // A label that starts out blank is not logged until it first gets text.
  if (node.labels.empty() ? !label.empty() : node.labels.back().text != label)
    node.labels.push_back({frame, label});
}

}  // namespace

void gate_record_frame(GateRecording& recording, const std::vector<NodeSnapshot>& snapshots,
                       const PaintMap& paints) {
  // The count advances even when there are no snapshots, so later frames keep their numbers and
  // the empty one simply has no samples.
  const std::uint64_t frame = recording.frame_count++;
  const std::size_t n = snapshots.size();
  if (n == 0) return;
  std::unordered_set<std::string_view> present;
  for (const NodeSnapshot& s : snapshots)
    if (!s.exiting) present.insert(s.path);
  const std::vector<bool> shows = shows_content(snapshots);
  std::vector<std::optional<std::uint64_t>> node_of(n);

  for (std::size_t i = 0; i < n; ++i) {
    const NodeSnapshot& s = snapshots[i];
    // An element leaving while its replacement is already there gets a
    // history of its own.
    std::string key = s.path;
    if (s.exiting && present.contains(s.path)) key += " (leaving)";
    std::optional<std::uint64_t> parent;
    // node_of is filled as the loop goes, so a parent is found only if its snapshot came earlier
    // in the list.
    if (s.parent && *s.parent < n) parent = node_of[*s.parent];

    // nodes.size() is read before the node is appended, so a new key maps to exactly the slot that
    // emplace_back fills.
    auto [it, inserted] = recording.path_index.try_emplace(key, recording.nodes.size());
    if (inserted) {
      GateNode& created = recording.nodes.emplace_back();
      created.parent = parent;
      created.path = key;
    }
    const std::uint64_t t = it->second;
    node_of[i] = t;
    GateNode& node = recording.nodes[t];
    // A second element under one key in one frame: the first one wins.
    if (!node.samples.empty() && node.samples.back().frame == frame) continue;
    if (parent) node.parent = parent;
    if (!node.first_text && has_text(s.text)) node.first_text = *s.text;
    record_texts(node, s, frame);

    node.samples.push_back(GateSample{.frame = frame,
                                      .rect = s.rect,
                                      .visible_rect = s.visible_rect,
                                      .translation = s.translation,
                                      .opacity = s.opacity,
                                      .scale = s.scale,
                                      .loop_phase = s.loop_phase
                                                        ? static_cast<float>(*s.loop_phase)
                                                        : std::numeric_limits<float>::quiet_NaN(),
                                      .flags = sample_flags(s, shows[i])});

    node.paints.resize(node.samples.size() - 1);  // new entries carry no paint
    // The lookup uses the plain path and the exiting flag, not `key`, because the paint map knows
    // nothing of the " (leaving)" suffix.
    const auto found = paints.find(PaintKey{s.path, s.exiting});
    if (found == paints.end()) {
      // An entry without paint is still pushed; leaving it out would shift later paints against
      // their samples.
      node.paints.emplace_back();
      continue;
    }
    GatePaint paint = found->second.paint;
    paint.image_tag = found->second.image_id ? ImageTag::present : ImageTag::none;
    if (found->second.image_id) paint.image_id = *found->second.image_id;
    node.paints.push_back(paint);
  }
}

// With three frames recorded `f` is 2: resize fills skipped frames with null pictures, or drops
// one already filed at 2, and the new picture lands at index 2.
void gate_record_raster(GateRecording& recording, std::shared_ptr<const FrameRaster> raster) {
  const std::uint64_t f = recording.frame_count == 0 ? 0 : recording.frame_count - 1;
  recording.rasters.resize(f);
  recording.rasters.push_back(std::move(raster));
}

// While the instance bytes hash to the same key, successive calls share one raster object instead
// of drawing again.
std::shared_ptr<const FrameRaster> gate_frame_raster(GateRecording& recording,
                                                     std::span<const Instance> instances,
                                                     std::span<const RasterGlyphKey> glyphs,
                                                     float scale) {
  const std::string_view bytes(reinterpret_cast<const char*>(instances.data()),
                               instances.size_bytes());
  const std::uint64_t key = std::hash<std::string_view>{}(bytes);
  if (!recording.last_raster || key != recording.last_raster_key) {
    recording.last_raster = std::make_shared<const FrameRaster>(
        rasterize_frame(instances, glyphs, recording.viewport[0], recording.viewport[1], scale));
    recording.last_raster_key = key;
  }
  return recording.last_raster;
}

// With samples at frames 3, 4 and 7, a search for 5 stops at 7 and returns nothing, since the
// frame has to match exactly.
std::optional<std::size_t> sample_index_at(const GateNode& node, std::uint64_t frame) {
  const auto it =
      std::lower_bound(node.samples.begin(), node.samples.end(), frame,
                       [](const GateSample& s, std::uint64_t f) { return s.frame < f; });
  if (it == node.samples.end() || it->frame != frame) return std::nullopt;
  return static_cast<std::size_t>(it - node.samples.begin());
}

// The pointer leads into the node's own samples, so recording another frame may invalidate it.
const GateSample* sample_at(const GateNode& node, std::uint64_t frame) {
  const auto i = sample_index_at(node, frame);
  return i ? &node.samples[*i] : nullptr;
}

const GatePaint* paint_at(const GateNode& node, std::uint64_t frame) {
  const auto i = sample_index_at(node, frame);
  if (!i || *i >= node.paints.size() || !node.paints[*i].present()) return nullptr;
  return &node.paints[*i];
}

}  // namespace oskel
