// Whether elements kept who they are: rebuilt instead of moved, a scroll
// view that lost its end, two elements under one key, and an element that
// travelled in view and came to rest hidden by its clip.
#include <cmath>
#include <unordered_set>

#include "check_context.h"
#include "gate_text.h"

namespace oskel {

namespace {

// An element counts as leaving when it or an ancestor has a sample at f flagged exiting. An
// ancestor with no sample at f doesn't end the walk; its own parents are still asked.
bool leaving_at(const GateRecording& rec, std::uint64_t node, std::uint64_t f) {
  for (std::optional<std::uint64_t> n = node; n; n = rec.nodes[*n].parent)
    if (const GateSample* s = sample_at(rec.nodes[*n], f); s && (s->flags & sample_flag::exiting))
      return true;
  return false;
}

// The last listed change at or before f wins, so the loop runs on without a break. When no change
// is that early the node's first text stands in, and that may itself be empty.
std::optional<std::string> text_at(const GateNode& n, std::uint64_t f) {
  std::optional<std::string> text;
  for (const GateTextChange& t : n.texts)
    if (t.frame <= f) text = t.text;
  if (!text) return n.first_text;
  return text;
}

// The suffix is removed as often as it repeats, so a path compares equal before and after it was
// marked as leaving.
std::string_view path_body(std::string_view path) {
  constexpr std::string_view kLeaving = " (leaving)";
  while (path.ends_with(kLeaving)) path.remove_suffix(kLeaving.size());
  return path;
}

// The pieces are views into the path, so the path's storage must outlive them. "a/b" gives two
// pieces, a trailing slash adds an empty last piece, and an empty path gives one empty piece
// rather than none.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    out.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

std::string_view trimmed(std::string_view t) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  return t;
}

// The first `count` characters of UTF-8 text.
std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < count; ++n) {
    // One step takes the lead byte and then every continuation byte (10xxxxxx), so the cut never
    // splits a character: "é" is two bytes but counts as one.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}

// Nodes that are ever seen leaving, themselves or through an ancestor;
// parents come before their children in the node table.
std::vector<bool> ever_leaving(const GateRecording& rec) {
  std::vector<bool> leaving(rec.nodes.size(), false);
  for (std::uint64_t n = 0; n < rec.nodes.size(); ++n) {
    const auto& samples = rec.nodes[n].samples;
    leaving[n] = std::any_of(samples.begin(), samples.end(), [](const GateSample& s) {
      return (s.flags & sample_flag::exiting) != 0;
    });
  }
  // Leaving spreads from parent to child until a pass changes nothing. With parents listed first,
  // one pass does the work and the next confirms it; in another order more passes would reach the
  // same result.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::uint64_t n = 0; n < rec.nodes.size(); ++n) {
      const auto& parent = rec.nodes[n].parent;
      if (!leaving[n] && parent && leaving[*parent]) changed = leaving[n] = true;
    }
  }
  return leaving;
}

// Finds the frame where node l turns from staying to leaving, then looks for a node m that has the
// same text, a path differing in one segment, and a first sample close to that frame. Each
// matching m gives its own finding.
void remounts(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  const auto& nodes = ctx.rec.nodes;
  // Whatever leaving_at can report is contained in this set, so skipping the other nodes loses
  // nothing and spares the ancestor walk for each of their samples.
  const std::vector<bool> may_leave = ever_leaving(ctx.rec);
  for (std::uint64_t l = 0; l < nodes.size(); ++l) {
    if (!may_leave[l]) continue;
    const auto& samples = nodes[l].samples;
    for (std::size_t i = 1; i < samples.size(); ++i) {
      const std::uint64_t u = samples[i - 1].frame;
      // The two samples must be neighbouring frames, or the start of leaving can't be dated to u +
      // 1.
      if (samples[i].frame != u + 1 || u == 0) continue;
      if (leaving_at(ctx.rec, l, u) || !leaving_at(ctx.rec, l, u + 1)) continue;
      if (!visible(samples[i - 1], ctx.rec.viewport)) continue;
      const auto text = text_at(nodes[l], u + 1);
      // Short texts repeat too easily to identify an element. The length is in bytes after
      // trimming, while the comparison with the copy further down uses the untrimmed text.
      if (!text || trimmed(*text).size() < 8) continue;
      const auto body = segments(path_body(nodes[l].path));
      for (std::uint64_t m = 0; m < nodes.size(); ++m) {
        if (m == l || nodes[m].samples.empty()) continue;
        const auto other = segments(path_body(nodes[m].path));
        if (other.size() != body.size()) continue;
        std::size_t differing = 0;
        // Each unequal segment adds 1. Exactly one may differ: "list/a/label" matches
        // "list/b/label", but neither itself nor "list/b/title".
        for (std::size_t k = 0; k < body.size(); ++k) differing += body[k] != other[k];
        if (differing != 1) continue;
        const std::uint64_t F = nodes[m].samples.front().frame;
        // The smaller frame is subtracted from the larger because the numbers are unsigned. With
        // leaving starting at frame 10, a copy first sampled at frames 8 to 12 qualifies; one
        // there since frame 0 didn't mount during the recording.
        const std::uint64_t apart = F > u + 1 ? F - (u + 1) : (u + 1) - F;
        if (F == 0 || apart > 2 || leaving_at(ctx.rec, m, F)) continue;
        if (text_at(nodes[m], F) != text) continue;
        findings.push_back(ctx.finding(l, "remount", u + 1,
                                       "\"" + first_chars(*text, 40) +
                                           "\" leaves as a copy mounts at " +
                                           short_path(nodes[m].path)));
      }
    }
  }
}

bool counts_as_input(const GateMark& m) {
  return !m.label.starts_with("event");
}

// Treats a child as a scroll view's content when its visible rectangle matches its parent's
// rectangle and it is taller than what shows. It remembers the last frame at which the content's
// end met the visible end, and reports when the end later drops below without input since.
void unpinned(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  const auto& nodes = ctx.rec.nodes;
  for (std::uint64_t c = 0; c < nodes.size(); ++c) {
    if (!nodes[c].parent) continue;
    const GateNode& parent = nodes[*nodes[c].parent];
    bool pinned = false;
    std::uint64_t pinned_frame = 0;
    for (const GateSample& s : nodes[c].samples) {
      const GateSample* q = sample_at(parent, s.frame);
      bool covers = q != nullptr;
      for (int k = 0; k < 4 && covers; ++k)
        covers = std::fabs(q->rect[k] - s.visible_rect[k]) < 0.5f;
      // Losing the match with the parent, or no longer overflowing by more than 1 pt, forgets the
      // pin, so a later gap isn't measured against an outdated state.
      if (!covers || s.rect[3] <= s.visible_rect[3] + 1) {
        pinned = false;
        continue;
      }
      // How far the content's bottom lies below the visible bottom. Content at y -600 and 1000
      // high in a view from 0 to 400 gives 400 - 400 = 0, pinned; if it grows to 1040 the result
      // is 40.
      const float off = (s.rect[1] + s.rect[3]) - (s.visible_rect[1] + s.visible_rect[3]);
      if (!pinned || std::fabs(off) < 0.5f) {
        pinned = std::fabs(off) < 0.5f;
        if (pinned) pinned_frame = s.frame;
        continue;
      }
      // The range starts at the last pinned frame, so once input has moved the content away it
      // stays excused until the end is met again.
      const bool input = std::any_of(ctx.rec.marks.begin(), ctx.rec.marks.end(), [&](auto& m) {
        return counts_as_input(m) && m.frame >= pinned_frame && m.frame <= s.frame;
      });
      if (s.frame == 0 || off < 2.0f || input) continue;
      findings.push_back(ctx.finding(c, "unpinned", s.frame,
                                     "its end, pinned at frame " + std::to_string(pinned_frame) +
                                         ", is " + fixed_text(off, 1) + " pt below the viewport"));
      // One loss gives one finding; the end has to be met again before another can follow.
      pinned = false;
    }
  }
}

void twice(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  for (std::uint64_t n = 0; n < ctx.rec.nodes.size(); ++n) {
    const GateNode& node = ctx.rec.nodes[n];
    if (last_segment(node.path).find("#dup") == std::string_view::npos) continue;
    for (const GateSample& s : node.samples) {
      // The comparisons on width and height are negated so that a NaN size is skipped too. The
      // first sample that passes is reported and ends the search for this node.
      if (s.opacity < 0.25f || !(s.visible_rect[2] > 0) || !(s.visible_rect[3] > 0)) continue;
      findings.push_back(ctx.finding(n, "twice", s.frame, "a second element under its key"));
      break;
    }
  }
}

// Looks for two neighbouring frames with the same rectangle where the first is almost wholly
// visible and the second shows less than 1 of area. The element must also have travelled shortly
// before, which separates a bad landing from ordinary clipping.
void lands_unseen(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  const auto& vp = ctx.rec.viewport;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> recorded;
  for (std::uint64_t n = 0; n < ctx.rec.nodes.size(); ++n) {
    const auto& s = ctx.rec.nodes[n].samples;
    for (std::size_t i = 1; i < s.size(); ++i) {
      const GateSample &a = s[i - 1], &b = s[i];
      const float whole = a.rect[2] * a.rect[3];
      const float seen = std::max(a.visible_rect[2], 0.0f) * std::max(a.visible_rect[3], 0.0f);
      if (a.rect[2] < 4 || a.rect[3] < 4 || seen < 0.9f * whole) continue;
      bool rests = b.frame == a.frame + 1;
      for (int k = 0; k < 4 && rests; ++k) rests = std::fabs(b.rect[k] - a.rect[k]) < 0.5f;
      if (!rests || a.opacity < 0.25f || !(a.flags & sample_flag::shows) ||
          ((a.flags | b.flags) & sample_flag::exiting))
        continue;
      if (visible_area(b, vp) >= 1.0f) continue;
      bool travelled = false;
      // The walk back starts two samples before b, since a is the resting place itself, and stops
      // beyond rest_window. The distance is the sum of both axes: 30 across and 10 down makes the
      // required 40. The size must match within 1, so growth isn't taken for travel.
      for (std::size_t k = i - 1; k-- > 0 && s[k].frame + ctx.rest_window >= a.frame;) {
        const GateSample& c = s[k];
        if (std::fabs(c.rect[2] - a.rect[2]) < 1 && std::fabs(c.rect[3] - a.rect[3]) < 1 &&
            c.opacity > 0.02f &&
            std::fabs(c.rect[0] - a.rect[0]) + std::fabs(c.rect[1] - a.rect[1]) >= 40 &&
            visible_area(c, vp) >= 1.0f) {
          travelled = true;
          break;
        }
      }
      if (!travelled) continue;
      // Recorded even when the finding is then suppressed, so a whole subtree hidden in one frame
      // is reported once, at its top: the grandchild finds its silent parent here. This relies on
      // parents coming before children in the node table.
      recorded.push_back({n, b.frame});
      const auto& parent = ctx.rec.nodes[n].parent;
      const bool parent_too = parent && std::find(recorded.begin(), recorded.end(),
                                                  std::pair{*parent, b.frame}) != recorded.end();
      if (!parent_too)
        findings.push_back(ctx.finding(n, "lands-unseen", b.frame,
                                       "travelled in view, then its clip hid it where it rests"));
      break;
    }
  }
}

}  // namespace

void check_identity(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  remounts(ctx, findings);
  unpinned(ctx, findings);
  twice(ctx, findings);
  lands_unseen(ctx, findings);
}

}  // namespace oskel
