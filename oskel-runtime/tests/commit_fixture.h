/*
 * Keeps a window, its requests and a view together, so that a test can commit repeatedly and read
 * the retained nodes after each commit. A view stays set until replaced, and one must be set
 * before the first commit() without an argument, because calling an empty std::function throws.
 */
#pragma once
// A window runtime without a display: the built-in Inter, an 800 × 600
// viewport, and a view that tests set per commit.

#include <functional>
#include <string>
#include <vector>

#include "oskel-runtime/commit.h"
#include "oskel/constructors.h"

namespace oskel {

struct CommitFixture {
  WindowRuntimeCore window;
  WindowRequests requests;
  std::function<Element(Cx&)> view;
  int builds = 0;

  explicit CommitFixture(float width = 800, float height = 600, float scale = 1)
      : window(window_runtime_core_make({}, "Inter", "Inter", width, height, scale)) {}

  void commit() {
    auto counted = [this](Cx& cx) {
      ++builds;
      return view(cx);
    };
    run_commit(window, counted, requests);
  }

  void commit(std::function<Element(Cx&)> v) {
    view = std::move(v);
    commit();
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const RetainedNode& n : window.tree.nodes) out.push_back(n.path);
    return out;
  }
  std::vector<NodeId> ids() const {
    std::vector<NodeId> out;
    for (const RetainedNode& n : window.tree.nodes) out.push_back(n.node_id);
    return out;
  }
  // The reference points into the window's current list, so copy the record if it is needed after
  // another build or commit.
  const RetainedNode& node(std::string_view path) const {
    for (const RetainedNode& n : window.tree.nodes) {
      if (n.path == path) return n;
    }
    throw std::runtime_error("no node " + std::string(path));
  }
};

}  // namespace oskel
