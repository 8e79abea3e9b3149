// Each node's rect and opacity frame by frame: sudden changes of speed,
// teleports, motion that passes its rest or wobbles, opacity dips, texts
// swapped in one frame and opacity that snaps.
#include <cmath>

#include "check_context.h"
#include "gate_text.h"

namespace oskel {

namespace {

// The order matches the indices of a rect, so an axis number serves for both the value and its
// name.
constexpr std::array<std::string_view, 4> kAxisNames = {"x", "y", "w", "h"};

using Samples = std::vector<GateSample>;

// Gives the change from the previous sample, or nothing when the index is out of range or the
// frames aren't adjacent. Callers can therefore ask for i + 1 at the end of a track.
std::optional<float> step_at(const Samples& s, std::size_t i, int axis) {
  if (i < 1 || i >= s.size() || s[i].frame != s[i - 1].frame + 1) return std::nullopt;
  return s[i].rect[axis] - s[i - 1].rect[axis];
}

// Cuts the visible rect to the viewport, where a NaN bound means no limit on that axis. With a
// viewport 400 wide, x = -20 and width 100 become x = 0 and width 80; a rect wholly outside gets a
// size of 0.
Rect4 clipped_visible(const GateSample& s, const std::array<float, 2>& vp) {
  const auto& r = s.visible_rect;
  auto lim = [](float v, float bound) { return std::isnan(bound) ? v : std::min(v, bound); };
  return {lim(std::max(r[0], 0.0f), vp[0]), lim(std::max(r[1], 0.0f), vp[1]),
          std::max(lim(r[0] + r[2], vp[0]) - std::max(r[0], 0.0f), 0.0f),
          std::max(lim(r[1] + r[3], vp[1]) - std::max(r[1], 0.0f), 0.0f)};
}

// Unlike step_at, a gap between frames yields 0 here, and i must be a valid index.
float visible_step(const CheckContext& ctx, const Samples& s, std::size_t i, int axis) {
  if (i < 1 || s[i].frame != s[i - 1].frame + 1) return 0;
  return clipped_visible(s[i], ctx.rec.viewport)[axis] -
         clipped_visible(s[i - 1], ctx.rec.viewport)[axis];
}

// True when the parent moved by the same amount, within 0.25 pt, so the motion belongs to the
// parent and the child needs no finding of its own. It applies to x and y only, and f must be at
// least 1.
bool parent_step_matches(const CheckContext& ctx, const GateNode& node, std::uint64_t f, int axis,
                         float step) {
  if (axis >= 2 || !node.parent) return false;
  const GateNode& parent = ctx.rec.nodes[*node.parent];
  const GateSample* a = sample_at(parent, f - 1);
  const GateSample* b = sample_at(parent, f);
  return a && b && std::fabs(b->rect[axis] - a->rect[axis] - step) < 0.25f;
}

// Both ends of a step must pass this test, so nodes that are faint, practically out of view or
// flagged with these motions are not judged.
bool usable(const CheckContext& ctx, const GateSample& s) {
  return !(s.flags & (sample_flag::motion_mask | sample_flag::motion_d)) && s.opacity > 0.02f &&
         s.opacity >= 0.25f && visible_area(s, ctx.rec.viewport) >= 1.0f;
}

// Counts descendants that moved along with a node by the same step, as the rows of a scrolled list
// do. It counts nothing unless the node is partly clipped in one of the two frames, which is what
// separates shifting content from an ordinary moving box.
std::size_t carried_count(const CheckContext& ctx, const GateNode& n, std::size_t i, int axis,
                          float step, bool with_new) {
  if (axis >= 2) return 0;
  const auto& vp = ctx.rec.viewport;
  auto hidden = [&](const GateSample& s) { return rect_area(s.rect) > visible_area(s, vp) + 1; };
  if (!hidden(n.samples[i]) && !hidden(n.samples[i - 1])) return 0;
  const std::uint64_t m = n.samples[i].frame;
  std::size_t count = 0;
  for (const GateNode& k : ctx.rec.nodes) {
    if (!path_is_ancestor(n.path, k.path)) continue;
    const GateSample* p = sample_at(k, m);
    const GateSample* q = m > 0 ? sample_at(k, m - 1) : nullptr;
    if (!p || !q || !visible(*p, vp)) continue;
    if (std::fabs(p->rect[axis] - q->rect[axis] - step) >= 0.25f) continue;
    // A descendant visible in both frames must also have moved on screen by the step; one pinned
    // at the viewport's edge has not.
    if (visible(*q, vp)) {
      const float moved = clipped_visible(*p, vp)[axis] - clipped_visible(*q, vp)[axis];
      if (std::fabs(moved - step) < 0.25f) ++count;
      continue;
    }
    // A descendant that has just come into view has no earlier visible position to compare, so it
    // counts on request, and only without a nearby input and when it is showing, opaque enough and
    // not itself entering a motion or exit.
    if (with_new && !ctx.mark_in(m - 1, m) && p->opacity >= 0.25f &&
        (p->flags & sample_flag::shows) &&
        !(p->flags & (sample_flag::exiting | sample_flag::motion_ab)))
      ++count;
  }
  return count;
}

// A row pushed by a sibling that grew in the frame of a scripted input.
bool reflowed(const CheckContext& ctx, const GateNode& n, std::uint64_t f, float step) {
  const GateSample* n0 = sample_at(n, f - 1);
  if (!n0) return false;
  // The edges are taken from the frame before the step, since the other node's position is
  // compared with where this one stood.
  const float top = n0->rect[1], bottom = n0->rect[1] + n0->rect[3];
  for (const GateNode& k : ctx.rec.nodes) {
    // Relatives are skipped because their geometry is tied to this node's own and would not show
    // an outside push.
    if (&k == &n || path_is_ancestor(k.path, n.path) || path_is_ancestor(n.path, k.path)) continue;
    const GateSample* a = sample_at(k, f - 1);
    const GateSample* b = sample_at(k, f);
    if (!a || !b) continue;
    // Both cases below need a node whose height changed by the size of the step. If a node
    // spanning 100 to 140 grows to 160, one whose top was at 140 moves by 20 and counts as pushed.
    if (std::fabs(std::fabs(b->rect[3] - a->rect[3]) - std::fabs(step)) > 0.25f) continue;
    const bool above_grew =
        a->rect[1] + a->rect[3] <= top + 0.5f &&
        std::fabs((b->rect[1] + b->rect[3]) - (a->rect[1] + a->rect[3]) - step) < 0.25f;
    const bool below_moved =
        std::fabs(b->rect[1] - a->rect[1] - step) < 0.25f && a->rect[1] >= bottom - 0.5f;
    if (above_grew || below_moved) return true;
  }
  return false;
}

// Recognises appended text: the new string must begin with the old one. Deleting characters does
// not qualify.
bool typing_at(const GateNode& n, std::uint64_t f) {
  for (std::size_t i = 1; i < n.texts.size(); ++i)
    if (n.texts[i].frame == f && n.texts[i].text.starts_with(n.texts[i - 1].text)) return true;
  return false;
}

// Sorts each step into one of two cases. A step of at least 2 pt with near rest on both sides is a
// jump, as in 0, 30, 0. A step that follows real motion and differs from it by more than 10 pt is
// a jerk, as in 4, 18. The start of steady motion, as in 0, 30, 30, is neither.
void step_rules(const CheckContext& ctx, std::uint64_t index, int axis,
                std::vector<CheckCandidate>& out) {
  const GateNode& n = ctx.rec.nodes[index];
  const Samples& s = n.samples;
  const std::string_view name = kAxisNames[axis];
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto step_opt = step_at(s, i, axis);
    if (!step_opt) continue;
    const std::uint64_t f = s[i].frame;
    if (f == 0 || !usable(ctx, s[i]) || !usable(ctx, s[i - 1])) continue;
    if (axis == 3 && (s[i].flags & sample_flag::motion_ab)) continue;
    const std::uint8_t flags = s[i].flags | s[i - 1].flags;
    const float step = *step_opt;
    // A missing earlier step counts as rest, and a missing later one does not rule out a jump, so
    // a track's first and last steps can be reported.
    const float prev = i >= 2 ? step_at(s, i - 1, axis).value_or(0.0f) : 0.0f;
    const auto next = step_at(s, i + 1, axis);
    const bool next_big = next && std::fabs(*next) >= 0.5f;
    if (std::fabs(step) < 2.0f || std::fabs(prev) >= 0.5f || next_big) {
      if ((flags & sample_flag::motion_c) || std::fabs(step) < 0.5f || std::fabs(prev) < 0.5f ||
          std::fabs(step - prev) <= 10.0f)
        continue;
      if (parent_step_matches(ctx, n, f, axis, step)) continue;
      // The change of speed must show on screen or carry descendants; otherwise it happened in a
      // clipped part and is dropped.
      if (i > 1 &&
          std::fabs(visible_step(ctx, s, i, axis) - visible_step(ctx, s, i - 1, axis)) <= 10.0f &&
          carried_count(ctx, n, i, axis, step, false) == 0)
        continue;
      const double fps = ctx.rec.fps;
      out.push_back({index, ctx.finding(index, "jerk", f,
                                        std::string(name) + " step " + signed_text(prev, 1) +
                                            " → " + signed_text(step, 1) + " pt/frame (" +
                                            fixed_text(std::trunc(prev * fps), 0) + " → " +
                                            fixed_text(std::trunc(step * fps), 0) + " pt/s)")});
      continue;
    }
    // From here the step is an isolated jump, and the following tests remove those with a cause:
    // an input, a moving parent, a pushed row or typing.
    if ((flags & sample_flag::motion_c) && ctx.mark_in(f - 1, f)) continue;
    if (parent_step_matches(ctx, n, f, axis, step)) continue;
    if (axis == 1 && ctx.mark_in(f - 1, f) && reflowed(ctx, n, f, step)) continue;
    if (typing_at(n, f)) continue;
    const std::size_t carried = carried_count(ctx, n, i, axis, step, true);
    const float v = visible_step(ctx, s, i, axis);
    // A clipped container may barely move on screen while its contents leap, so carried
    // descendants keep the step alive.
    if (std::fabs(v) < 2.0f && carried == 0) continue;
    std::string_view kind = "jump";
    if (axis == 1 && carried > 2 && s[i].rect[3] > s[i].visible_rect[3] + 1) kind = "offset-jump";
    // Tested last, so it overrides "offset-jump" when the jump is the node's first step after it
    // appeared mid-run; the message then omits the carried count.
    if (i - 1 == 0 && s[0].frame > 0) kind = "appear-then-jump";
    std::string message = std::string(name) + " " + fixed_text(s[i - 1].rect[axis], 1) + " → " +
                          fixed_text(s[i].rect[axis], 1) + " (" + signed_text(step, 1) +
                          " pt) in one frame";
    if (kind == "offset-jump") message += ", carrying " + std::to_string(carried) + " elements";
    out.push_back({index, ctx.finding(index, kind, f, std::move(message))});
  }
}

// Cuts a track into stretches of motion and reports at most one fault of path for each: passing
// the rest position, wobbling, or heading the wrong way.
void segment_rules(const CheckContext& ctx, std::uint64_t index, int axis,
                   std::vector<CheckCandidate>& out) {
  const GateNode& n = ctx.rec.nodes[index];
  const Samples& s = n.samples;
  const std::string_view name = kAxisNames[axis];
  std::size_t i = 1;
  while (i < s.size()) {
    const auto first_step = step_at(s, i, axis);
    if (!first_step || std::fabs(*first_step) <= 0.01f) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    std::size_t last = i;
    int still = 0;
    // Up to three still steps are bridged as a pause within one motion; the fourth ends it. last
    // stays on the final moving step, so trailing stillness is not part of the stretch.
    for (std::size_t k = i + 1; k < s.size(); ++k) {
      const auto st = step_at(s, k, axis);
      if (!st) break;
      if (std::fabs(*st) > 0.01f) {
        last = k;
        still = 0;
      } else if (++still > 3) {
        break;
      }
    }
    // Advancing before the tests below means that any continue still makes progress.
    i = last + 1;
    if (last - first + 1 < 3) continue;
    bool any_visible = false, flagged = false;
    // Starts one sample early to include the position before the first step. One visible sample is
    // enough to keep the stretch, while one flagged sample discards it.
    for (std::size_t k = first - 1; k <= last; ++k) {
      any_visible |= s[k].opacity > 0.02f && s[k].opacity >= 0.25f &&
                     visible_area(s[k], ctx.rec.viewport) >= 1.0f;
      flagged |= (s[k].flags & (sample_flag::motion_mask | sample_flag::motion_d)) != 0;
    }
    const std::uint64_t first_frame = s[first - 1].frame, last_frame = s[last].frame;
    // An input inside the stretch may have redirected the motion, so it is not judged; one at the
    // starting frame itself does not count.
    if (!any_visible || flagged || ctx.mark_in(first_frame + 1, last_frame)) continue;
    std::vector<float> v;
    for (std::size_t k = first - 1; k <= last; ++k)
      v.push_back(s[k].rect[axis] + (axis < 2 ? s[k].translation[axis] : 0.0f));
    const float start = v.front(), end = v.back(), delta = end - start;
    std::vector<int> directions;
    // The reference moves only after a change above 0.05, so jitter adds no direction while slow
    // drift adds up. For 0, 0.03, 0.06 the second value is ignored and the third counts as a rise.
    float ref = start;
    for (std::size_t k = 1; k < v.size(); ++k) {
      if (std::fabs(v[k] - ref) <= 0.05f) continue;
      const int sign = v[k] > ref ? 1 : -1;
      if (directions.empty() || directions.back() != sign) directions.push_back(sign);
      ref = v[k];
    }
    if (directions.size() < 2) continue;
    const std::size_t reversals = directions.size() - 1;
    // The intended direction is that of the net travel or, when the track ends about where it
    // began, that of its first move.
    const float main = std::fabs(delta) > 0.5f ? (delta > 0 ? 1.0f : -1.0f)
                                               : static_cast<float>(directions.front());
    float overshoot = 0, wrong_way = 0;
    // Measured along the main direction: 0, 108, 100 overshoots by 8, reported as 8%, while 0, -3,
    // 50 goes 3 the wrong way.
    for (const float x : v) {
      overshoot = std::max(overshoot, (x - end) * main);
      wrong_way = std::max(wrong_way, (start - x) * main);
    }
    const float range =
        *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    std::string_view kind;
    std::string message;
    const std::string axis_name(name);
    // The order sets the priority: a motion that both passes its rest and wobbles is reported as
    // an overshoot alone.
    if (std::fabs(delta) > 0.5f && overshoot >= 1.0f) {
      kind = "overshoot";
      message = axis_name + " " + fixed_text(start, 1) + " → " + fixed_text(end, 1) +
                " passes its rest by " + fixed_text(overshoot, 1) + " pt (" +
                fixed_text(overshoot * 100 / std::fabs(delta), 0) + "%)";
    } else if (reversals >= 2 && range >= 1.0f) {
      kind = "jiggle";
      message = axis_name + " reverses " + std::to_string(reversals) + "× over " +
                fixed_text(range, 1) + " pt (" + fixed_text(start, 1) + " → " + fixed_text(end, 1) +
                ")";
    } else if (wrong_way >= 1.0f) {
      kind = "reversal";
      message = axis_name + " " + fixed_text(start, 1) + " → " + fixed_text(end, 1) + " heads " +
                fixed_text(wrong_way, 1) + " pt the wrong way first";
    } else if (std::fabs(delta) <= 0.5f && range >= 1.0f) {
      kind = "reversal";
      message = axis_name + " goes " + fixed_text(range, 1) + " pt out from " +
                fixed_text(start, 1) + " and back";
    } else {
      continue;
    }
    message += " over frames " + std::to_string(first_frame) + "–" + std::to_string(last_frame);
    out.push_back({index, ctx.finding(index, kind, first_frame, std::move(message))});
  }
}

// Both frames are inclusive; fade_snaps relies on this to leave out the steps of a dip already
// found.
struct Span {
  std::uint64_t from, to;
};

// Looks for opacity that falls by at least 0.3 and comes back to within 0.1 of its start inside
// the dip window. From 1.0, a fall to 0.4 and a return to 0.95 qualifies. A gap in the frames ends
// the search.
void opacity_dips(const CheckContext& ctx, std::uint64_t index, std::vector<Span>& dips,
                  std::vector<CheckCandidate>& out) {
  const Samples& s = ctx.rec.nodes[index].samples;
  std::size_t i = 0;
  while (i < s.size()) {
    const GateSample& start = s[i];
    if (start.frame == 0 || start.opacity < 0.6f || !(start.flags & sample_flag::shows) ||
        (start.flags & sample_flag::exiting) || visible_area(start, ctx.rec.viewport) < 1.0f) {
      ++i;
      continue;
    }
    const GateSample* lowest = nullptr;
    std::optional<std::size_t> found;
    for (std::size_t k = i + 1; k < s.size(); ++k) {
      if (s[k].frame != s[k - 1].frame + 1 || s[k].frame > start.frame + ctx.dip_window) break;
      if (!lowest || s[k].opacity < lowest->opacity) lowest = &s[k];
      if (lowest->opacity <= start.opacity - 0.3f && s[k].opacity >= start.opacity - 0.1f) {
        found = k;
        break;
      }
    }
    if (!found) {
      ++i;
      continue;
    }
    const GateSample& end = s[*found];
    // Two or more inputs in the span excuse the dip. It is then not recorded in dips either, so
    // fade_snaps may still judge its steps.
    if (ctx.marks_in(start.frame + 1, end.frame) <= 1) {
      out.push_back(
          {index, ctx.finding(index, "flicker", lowest->frame,
                              "opacity " + fixed_text(start.opacity, 2) + " → " +
                                  fixed_text(lowest->opacity, 2) + " → " +
                                  fixed_text(end.opacity, 2) + " over frames " +
                                  std::to_string(start.frame) + "–" + std::to_string(end.frame))});
      dips.push_back({start.frame, end.frame});
    }
    // Continues past the recovery so that one dip isn't found again from a later start.
    i = *found + 1;
  }
}

// Reduces each run of digits to one '#', so that counters and clocks compare equal: "9 items" and
// "10 items" both become "# items". Other bytes pass through unchanged.
std::string digit_shape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (out.empty() || out.back() != '#') out += '#';
      continue;
    }
    out += c;
  }
  return out;
}

void text_swaps(const CheckContext& ctx, std::uint64_t index, std::vector<CheckCandidate>& out) {
  const GateNode& n = ctx.rec.nodes[index];
  if (ctx.parent_set.contains(index)) return;
  for (std::size_t i = 1; i < n.texts.size(); ++i) {
    const std::string& old_text = n.texts[i - 1].text;
    const std::string& new_text = n.texts[i].text;
    const std::uint64_t t = n.texts[i].frame;
    if (t == 0) continue;
    const GateSample* a = sample_at(n, t - 1);
    const GateSample* b = sample_at(n, t);
    if (!a || !b) continue;
    // Covers typing and deleting at the end. An empty string is a prefix of any text, so filling
    // or clearing a label is not a swap.
    if (old_text.starts_with(new_text) || new_text.starts_with(old_text)) continue;
    if (digit_shape(old_text) == digit_shape(new_text)) continue;
    constexpr std::uint8_t kBlocking =
        sample_flag::exiting | sample_flag::motion_mask | sample_flag::motion_d;
    if ((a->flags & kBlocking) || (b->flags & kBlocking)) continue;
    // The text must be reasonably opaque in both frames, since a swap hidden in a fade is not seen
    // as sudden.
    if (!(b->opacity > 0.02f) || std::min(a->opacity, b->opacity) < 0.5f ||
        visible_area(*b, ctx.rec.viewport) < 1.0f)
      continue;
    out.push_back({index, ctx.finding(index, "text-swap", t,
                                      "\"" + old_text + "\" → \"" + new_text + "\" in one frame")});
  }
}

void fade_snaps(const CheckContext& ctx, std::uint64_t index, const std::vector<Span>& dips,
                std::vector<CheckCandidate>& out) {
  const Samples& s = ctx.rec.nodes[index].samples;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const GateSample &a = s[i - 1], &b = s[i];
    if (b.frame != a.frame + 1 || std::fabs(b.opacity - a.opacity) < 0.5f) continue;
    // Depends on opacity_dips having run first for this node, so a sharp flicker isn't reported a
    // second time as a snap.
    if (std::any_of(dips.begin(), dips.end(),
                    [&](const Span& d) { return d.from <= b.frame && b.frame <= d.to; }))
      continue;
    // Visibility is judged on the more opaque side, because the other may be fully faded out.
    const GateSample& opaque = b.opacity > a.opacity ? b : a;
    if (!(opaque.opacity > 0.02f) || visible_area(opaque, ctx.rec.viewport) < 16.0f ||
        !(opaque.flags & sample_flag::shows))
      continue;
    constexpr std::uint8_t kBlocking = sample_flag::exiting | sample_flag::motion_d;
    if ((a.flags & kBlocking) || (b.flags & kBlocking)) continue;
    out.push_back({index, ctx.finding(index, "fade-snap", b.frame,
                                      "opacity " + fixed_text(a.opacity, 2) + " → " +
                                          fixed_text(b.opacity, 2) + " in one frame")});
  }
}

}  // namespace

// Gathers candidates for each node that isn't looping and has at least three samples. The same
// dips list links the two opacity checks, so their order matters.
void check_tracks(const CheckContext& ctx, std::vector<CheckCandidate>& candidates) {
  for (std::uint64_t n = 0; n < ctx.rec.nodes.size(); ++n) {
    if (ctx.looping.contains(n) || ctx.rec.nodes[n].samples.size() < 3) continue;
    for (int axis = 0; axis < 4; ++axis) {
      step_rules(ctx, n, axis, candidates);
      segment_rules(ctx, n, axis, candidates);
    }
    std::vector<Span> dips;
    opacity_dips(ctx, n, dips, candidates);
    text_swaps(ctx, n, candidates);
    fade_snaps(ctx, n, dips, candidates);
  }
}

}  // namespace oskel
