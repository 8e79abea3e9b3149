#pragma once
// Commit motion: how one commit's changes reach the window's motion scene.
// New nodes enter (fade in unless the commit is quiet), frames and
// appearance animate with the node's spring or snap, matched ids fly from
// their old node to their new one, and nodes that left begin their exit.
//
// Start reading at `apply_commit_motion`; the small rules it is made of are
// public so that tests can pin them down.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// How far outside its clip (in points) a node still counts as visible.
inline constexpr float kVisibilityMargin = 32.0f;

// Whether a window rect (x0, y0, x1, y1) overlaps `clip` grown by the margin
// on every side; the comparisons are inclusive.
bool rect_visible(const std::array<float, 4>& rect, const std::array<float, 4>& clip);

// A flight has landed once it is within a quarter of a physical pixel of its
// place and moves by no more than that per sixtieth of a second; in points.
float flight_landing_tolerance(float window_scale);

// The frame transition of a node: both halves follow `spring`; a quick-spring
// node's horizontal half takes 0.78 of its duration unless the commit
// overrides the transition. A spring of exactly (1e-6 s, 0) is instant.
FrameTransition node_frame_transition(const SpringSpec& spring, bool quick_springs,
                                      bool overridden);
// The same for a transition record of any kind (the commit's presence
// override); only a spring is shortened.
FrameTransition node_frame_transition(const Transition& record, bool quick_springs,
                                      bool overridden);

// The default look of a node without a presence spec of its own: it fades
// in over 0.3 s and out over 0.24 s.
PresenceSpec default_presence_spec();

// The spacing of the next words of a revealing text when `queued` words are
// waiting: 0.02 s, down to 0.0055 s from 24 words on; 0 with motion off.
float word_reveal_step(std::size_t queued, bool motion_off);

// Appends the byte offset of every word start of `text` from byte `start` on:
// each character other than white space that follows white space or is the
// first one walked. `start` must lie on a character boundary.
void word_start_offsets(std::string_view text, std::size_t start, std::vector<uint32_t>& out);

// Queues the words of `text` after what `reveal` has revealed; see
// `word_reveal_step`. `reveal_all` reveals the whole text at once.
void word_reveal_update(WordReveal& reveal, std::string_view text, double now, float duration,
                        bool motion_off, bool reveal_all);

struct CommitMotionInput {
  const NodeList& previous;
  NodeList& next;
  std::span<const ReusedRange> reuse_runs;
  const WindowRequests& requests;
  bool instant = false;  // the first commit, or the requests ask for it
  // Motion rates went to the store this commit: times follow the node's clock.
  bool rates_handed = false;
  // Not the window's first commit, and motion is as on or off as it was.
  bool motion_steady = false;
  // A secret shown in clear is masked again: everything snaps.
  bool masked_again = false;
};

// Whether the commit may pass over nodes that sit unchanged at rest: not the
// first commit, motion as on or off as before, no secret masked again, no
// replay of entrances asked for and nobody recording the scene's changes.
bool fast_path_allowed(const WindowRuntimeCore& runtime, const CommitMotionInput& input);

// The stretches of memo-reused nodes the motion pass can skip: each reused
// range whose nodes all sit unchanged and at rest in the scene, less its
// root when only the root moved, merged where they touch. Empty unless the
// commit may skip work at all.
void build_reuse_pairs(const WindowRuntimeCore& runtime, const CommitMotionInput& input,
                       std::vector<ReusePair>& pairs);

// The motion stages of a commit, run before the new list is installed.
void apply_commit_motion(WindowRuntimeCore& runtime, const CommitMotionInput& input);

}  // namespace oskel
