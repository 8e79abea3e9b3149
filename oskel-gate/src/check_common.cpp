/*
 * Helpers the checks share: they turn seconds into frame counts, shorten and compare element
 * paths, measure what is visible and look up declared intents. CheckContext derives its frame
 * windows, mark frames and parent set once, at construction, so the recording must be complete by
 * then. Ancestor questions are answered by following parent indexes until a node has none.
 */
#include <algorithm>
#include <cmath>

#include "check_context.h"

namespace oskel {

namespace {

// The negated test also sends NaN to 0. The upper literal rounds to 2^64 as a double, so values
// that don't fit are caught before the cast, which would be undefined for them.
std::uint64_t saturate(double v) {
  if (!(v > 0)) return 0;
  if (v >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(v);
}

}  // namespace

std::uint64_t frames_truncated(double seconds, double fps) {
  return saturate(seconds * fps);
}
// Differs from truncation when the product has a fraction of a half or more: 0.25 s at 30 fps is
// 7.5 frames, 8 here but 7 truncated.
std::uint64_t frames_rounded(double seconds, double fps) {
  return saturate(std::round(seconds * fps));
}

CheckContext::CheckContext(const GateRecording& recording)
    : rec(recording),
      half_second(frames_truncated(0.5, recording.fps)),
      quarter_second(frames_truncated(0.25, recording.fps)),
      short_window(frames_rounded(0.4, recording.fps)),
      quarter_window(frames_rounded(0.25, recording.fps)),
      dip_window(frames_truncated(0.3, recording.fps)),
      tenth(frames_truncated(0.1, recording.fps)),
      rest_window(frames_truncated(1.5, recording.fps)) {
  for (const GateMark& m : recording.marks) mark_frames.push_back(m.frame);
  for (const GateNode& n : recording.nodes)
    if (n.parent) parent_set.insert(*n.parent);
}

bool CheckContext::mark_in(std::uint64_t a, std::uint64_t b) const {
  return marks_in(a, b) > 0;
}

std::size_t CheckContext::marks_in(std::uint64_t a, std::uint64_t b) const {
  return static_cast<std::size_t>(std::count_if(mark_frames.begin(), mark_frames.end(),
                                                [&](std::uint64_t e) { return a <= e && e <= b; }));
}

GateFinding CheckContext::finding(std::uint64_t node, std::string_view kind, std::uint64_t frame,
                                  std::string message) const {
  return GateFinding{.path = short_path(rec.nodes[node].path),
                     .message = std::move(message),
                     .kind = kind,
                     .frame = frame};
}

// "app/list/#3/row/#0" has the keyed segments app, list and row, so the result starts at list:
// "list/#3/row/#0". Empty segments count as keyed; a path with one segment or no keyed one comes
// back whole.
std::string short_path(std::string_view path) {
  std::vector<std::string_view> segments;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (segments.size() == 1) return std::string(path);
  std::vector<std::size_t> keyed;
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (segments[i].empty() || !segments[i].starts_with('#')) keyed.push_back(i);
  if (keyed.empty()) return std::string(path);
  const std::size_t first = keyed.size() >= 2 ? keyed[keyed.size() - 2] : keyed.back();
  std::string out;
  for (std::size_t i = first; i < segments.size(); ++i) {
    if (i > first) out += '/';
    out += segments[i];
  }
  return out;
}

// A NaN viewport dimension means no limit on that side. Each extent is floored at 0 separately,
// since two negative ones would multiply to a positive area.
float visible_area(const GateSample& s, const std::array<float, 2>& viewport) {
  const auto& r = s.visible_rect;
  const float right = std::isnan(viewport[0]) ? r[0] + r[2] : std::min(r[0] + r[2], viewport[0]);
  const float bottom = std::isnan(viewport[1]) ? r[1] + r[3] : std::min(r[1] + r[3], viewport[1]);
  return std::max(0.0f, right - std::max(r[0], 0.0f)) *
         std::max(0.0f, bottom - std::max(r[1], 0.0f));
}

float rect_area(const Rect4& r) {
  return std::max(r[2], 0.0f) * std::max(r[3], 0.0f);
}

bool visible(const GateSample& s, const std::array<float, 2>& viewport) {
  return s.opacity > 0.02f && visible_area(s, viewport) >= 1.0f;
}

// Keeps the listed nodes that have no listed ancestor at any depth, in input order; unlisted nodes
// in between don't break the chain.
std::vector<std::uint64_t> topmost_nodes(const GateRecording& rec,
                                         const std::vector<std::uint64_t>& nodes) {
  const std::unordered_set<std::uint64_t> listed(nodes.begin(), nodes.end());
  std::vector<std::uint64_t> kept;
  for (const std::uint64_t n : nodes) {
    bool covered = false;
    for (auto p = rec.nodes[n].parent; p && !covered; p = rec.nodes[*p].parent)
      covered = listed.contains(*p);
    if (!covered) kept.push_back(n);
  }
  return kept;
}

// Looks only at ancestors, not at the node itself, and a changed rect alone does not count. The
// window opens one frame before `a` so that the step into `a` has a sample to compare with.
bool moving_container(const GateRecording& rec, std::uint64_t node, std::uint64_t a,
                      std::uint64_t b) {
  const std::uint64_t from = a == 0 ? 0 : a - 1;
  for (auto p = rec.nodes[node].parent; p; p = rec.nodes[*p].parent) {
    const GateSample* previous = nullptr;
    for (const GateSample& s : rec.nodes[*p].samples) {
      if (s.frame < from || s.frame > b) continue;
      if (s.flags & (sample_flag::exiting | sample_flag::motion_ab)) return true;
      if (previous && (std::fabs(s.opacity - previous->opacity) > 0.005f ||
                       std::fabs(s.scale - previous->scale) > 0.001f))
        return true;
      previous = &s;
    }
  }
  return false;
}

namespace {

// Bits of GatePaint::intent that excuse a kind; one shared bit is enough. Reversal accepts 2 or 4
// and snap 16 or 32, so declaring 4 excuses both jiggle and reversal. A kind not listed gets 0 and
// can't be excused.
std::uint16_t intent_mask(std::string_view kind) {
  if (kind == "overshoot") return 1;
  if (kind == "reversal") return 6;
  if (kind == "jiggle") return 4;
  if (kind == "jerk" || kind == "stop-start") return 8;
  if (kind == "jump" || kind == "offset-jump" || kind == "changes-twice" ||
      kind == "appear-then-jump")
    return 16;
  if (kind == "snap") return 48;
  if (kind == "pop-in" || kind == "pop-out" || kind == "cut-exit" || kind == "fade-snap" ||
      kind == "text-swap")
    return 32;
  if (kind == "flash" || kind == "flicker") return 64;
  return 0;
}

}  // namespace

// The intent may stand on the frame itself or the one before it; frames without paint data declare
// nothing.
bool declares_intent(const GateNode& node, std::uint64_t frame, std::string_view kind) {
  const std::uint16_t mask = intent_mask(kind);
  if (mask == 0) return false;
  for (const std::uint64_t f : {frame == 0 ? 0 : frame - 1, frame})
    if (const GatePaint* p = paint_at(node, f); p && (p->intent & mask)) return true;
  return false;
}

// Stable, so findings with equal frame and kind keep the order in which the checks added them.
void sort_findings(std::vector<GateFinding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const auto& a, const auto& b) {
    if (a.frame != b.frame) return a.frame < b.frame;
    return a.kind < b.kind;
  });
}

std::string_view last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Requiring the slash stops at whole segments: "a/b" is an ancestor of "a/b/c" but not of "a/bc"
// or itself. The size test comes first to keep the index in range.
bool path_is_ancestor(std::string_view ancestor, std::string_view path) {
  return path.size() > ancestor.size() && path.starts_with(ancestor) &&
         path[ancestor.size()] == '/';
}

}  // namespace oskel
