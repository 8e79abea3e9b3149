/*
 * Answers questions about where keyed nodes lie, and has the view built again when an answer it
 * relied on changed. settle_layout_reads drives a commit: resolve_layout_reads looks up the
 * input's keyed entries in its new node list and stores the answers in runtime.read_answers; any
 * change swaps the nodes in and builds a new input. refresh_layout_reads renews the stored answers
 * from the window's current nodes instead. Both go through read_node_rect and share
 * runtime.key_index, which has to describe the list being read.
 */
#include "oskel-runtime/layout_read.h"

#include <cmath>

#include "oskel-runtime/commit.h"
#include "oskel-runtime/commit_text.h"
#include "oskel-runtime/key_index.h"

namespace oskel {

namespace {

// Bounds the loop when answers and layout keep changing each other: two rebuilds, three resolves.
constexpr int kMaxReadRebuilds = 2;
constexpr std::string_view kSelectionKey = "\x01selection";
constexpr std::string_view kWindowPrefix = "\x01window:";

// A size read ignores position and compares exactly; other kinds allow half a unit per component,
// so x moving from 10 to 10.5 is no change.
bool read_changed(ReadKind kind, const LayoutAnswer& old, const LayoutAnswer& fresh) {
  if (old.known != fresh.known) return true;
  if (!old.known) return false;
  if (kind == ReadKind::size) return old.rect[2] != fresh.rect[2] || old.rect[3] != fresh.rect[3];
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(old.rect[i] - fresh.rect[i]) > 0.5f) return true;
  }
  return false;
}

}  // namespace

// window_rect holds edges and rect holds sizes, so this yields a window position followed by width
// and height.
std::array<float, 4> node_view_rect(const NodeList& nodes, uint32_t index) {
  const RetainedNode& node = nodes[index];
  return {node.window_rect[0], node.window_rect[1], node.rect[2], node.rect[3]};
}

LayoutAnswer read_node_rect(WindowRuntimeCore& runtime, const NodeList& nodes, bool use_index,
                            std::string_view key) {
  if (key == kSelectionKey) return {};
  if (key.starts_with(kWindowPrefix)) key.remove_prefix(kWindowPrefix.size());
  const auto found = use_index ? key_index_lookup(runtime.key_index, nodes, key)
                               : find_node_by_key_path(nodes, key);
  if (!found) return {};
  return LayoutAnswer{true, node_view_rect(nodes, *found)};
}

void refresh_layout_reads(WindowRuntimeCore& runtime) {
  if (runtime.read_answers.empty()) return;
  const bool use_index = key_index_prepare(runtime.key_index, runtime.nodes,
                                           runtime.tree_generation, runtime.read_answers.size());
  for (auto& [key, answer] : runtime.read_answers) {
    answer = read_node_rect(runtime, runtime.nodes, use_index, key);
  }
}

bool resolve_layout_reads(WindowRuntimeCore& runtime, const CommitInput& input) {
  const bool use_index = input.keyed_entries.size() > 8;
  if (use_index) rebuild_key_index(runtime.key_index, input.nodes);
  bool changed = false;
  for (const KeyedEntry& entry : input.keyed_entries) {
    const LayoutAnswer fresh = read_node_rect(runtime, input.nodes, use_index, entry.key);
    const auto it = runtime.read_answers.find(entry.key);
    // A key asked for the first time counts as a change even when no node carries it.
    if (it == runtime.read_answers.end()) {
      runtime.read_answers.emplace(entry.key, fresh);
      changed = true;
      continue;
    }
    changed |= read_changed(entry.kind, it->second, fresh);
    // Stored even within the tolerance, so the next comparison starts from the latest answer.
    it->second = fresh;
  }
  // The index was built for a list that is not yet the window's.
  if (use_index) runtime.key_index.built_for = {};
  return changed;
}

CommitInput settle_layout_reads(WindowRuntimeCore& runtime, CommitInput input, ViewRef view) {
  for (int rebuilds = 0; resolve_layout_reads(runtime, input); ++rebuilds) {
    if (rebuilds == kMaxReadRebuilds) break;  // the third answer is not acted on
    commit_swap_nodes(runtime, std::move(input));
    input = build_commit_input(runtime, view);
    release_edited_text_layouts(runtime.nodes, input.nodes, runtime.id_to_index,
                                runtime.text_layouts, input.reuse_runs);
  }
  // A dropped key that is asked for again later counts as new.
  std::erase_if(runtime.read_answers, [&](const auto& answer) {
    for (const KeyedEntry& entry : input.keyed_entries) {
      if (entry.key == answer.first) return false;
    }
    return true;
  });
  return input;
}

}  // namespace oskel
