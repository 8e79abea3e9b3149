#pragma once
// What every check of one pass shares: the recording, the frames of
// scripted input, the parent and looping sets, and the frame counts derived
// from the frame rate.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "oskel-gate/checks.h"

namespace oskel {

// Frame counts from seconds × fps: truncated or rounded half away, both
// saturating (below 0 or NaN gives 0).
std::uint64_t frames_truncated(double seconds, double fps);
std::uint64_t frames_rounded(double seconds, double fps);

struct CheckCandidate {
  std::uint64_t node = 0;
  GateFinding finding;
};

struct CheckContext {
  const GateRecording& rec;
  std::vector<std::uint64_t> mark_frames;
  std::unordered_set<std::uint64_t> parent_set;
  std::unordered_set<std::uint64_t> looping;
  std::uint64_t half_second, quarter_second, short_window, quarter_window, dip_window, tenth,
      rest_window;

  explicit CheckContext(const GateRecording& recording);

  // Some mark frame E with a ≤ E ≤ b.
  bool mark_in(std::uint64_t a, std::uint64_t b) const;
  std::size_t marks_in(std::uint64_t a, std::uint64_t b) const;
  std::uint64_t frame_count() const { return rec.frame_count; }
  bool instant_at(std::uint64_t frame) const {
    return frame < rec.instant.size() && rec.instant[frame] != 0;
  }
  GateFinding finding(std::uint64_t node, std::string_view kind, std::uint64_t frame,
                      std::string message) const;
};

float visible_area(const GateSample& s, const std::array<float, 2>& viewport);
float rect_area(const Rect4& r);
bool visible(const GateSample& s, const std::array<float, 2>& viewport);
std::vector<std::uint64_t> topmost_nodes(const GateRecording& rec,
                                         const std::vector<std::uint64_t>& nodes);
bool moving_container(const GateRecording& rec, std::uint64_t node, std::uint64_t a,
                      std::uint64_t b);
bool declares_intent(const GateNode& node, std::uint64_t frame, std::string_view kind);
void sort_findings(std::vector<GateFinding>& findings);
// The last "/"-separated segment, or the whole path.
std::string_view last_segment(std::string_view path);
bool path_is_ancestor(std::string_view ancestor, std::string_view path);

// The kinds' passes, in the order the check pass runs them.
void find_looping(CheckContext& ctx);
void check_mounts(const CheckContext& ctx, std::vector<GateFinding>& findings);
void check_paint_series(const CheckContext& ctx, std::vector<CheckCandidate>& candidates);
void check_z_order(const CheckContext& ctx, std::vector<CheckCandidate>& candidates);
void check_tracks(const CheckContext& ctx, std::vector<CheckCandidate>& candidates);
void check_never_settles(const CheckContext& ctx, std::vector<GateFinding>& findings);
void check_loop_jumps(const CheckContext& ctx, std::vector<GateFinding>& findings);
void check_scroll_commits(const CheckContext& ctx, std::vector<GateFinding>& findings);
void check_kicks(const CheckContext& ctx, std::vector<GateFinding>& findings);
void check_identity(const CheckContext& ctx, std::vector<GateFinding>& findings);
std::vector<GateFinding> check_regions(const CheckContext& ctx,
                                       const std::vector<GateFinding>& findings);

// Whether the node's paint changed between frames t − 1 and t.
bool paint_changed(const GateNode& node, std::uint64_t t);
const GateNode* node_changed_at(const GateNode* node, std::uint64_t f);

}  // namespace oskel
