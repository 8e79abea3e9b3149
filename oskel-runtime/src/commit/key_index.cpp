/*
 * Finds nodes by key path without walking the whole list. Key hashes lead to chains of node
 * indices, threaded through arrays so that nodes sharing a hash need no list of their own; link
 * keys inside texts have a second set of chains. key_index_prepare decides whether the chains may
 * be used for the current list, and must return true before a lookup relies on them. The chains
 * hold indices, not nodes, so they fit only the list they were built from.
 */
#include "oskel-runtime/key_index.h"

#include <algorithm>
#include <functional>

#include "commit/element_path.h"

namespace oskel {

namespace {

uint64_t key_hash(std::string_view text) {
  return std::hash<std::string_view>{}(text);
}

// The tables probe by the key's own bits spread once more.
uint64_t probe_hash(uint64_t key) {
  return key * detail::kHashMultiplier;
}

// Cast to int32_t this is -1, so an absent head stored in key_next ends the chain there.
constexpr uint32_t kNoHead = 0xFFFFFFFF;

uint32_t head_of(const detail::FlatMap<uint64_t>& heads, uint64_t key) {
  return heads.find(key, probe_hash(key)).value_or(kNoHead);
}

// The whole query, then the text after each '/' from left to right.
template <class F>
void for_each_part(std::string_view query, F&& f) {
  // "a/b/c" yields "a/b/c", "b/c" and "c", so a key that itself contains '/' can still be found.
  f(query);
  for (size_t at = query.find('/'); at != std::string_view::npos; at = query.find('/', at + 1)) {
    f(query.substr(at + 1));
  }
}

}  // namespace

TreeStamp tree_stamp(const NodeList& nodes, uint64_t generation) {
  return TreeStamp{true, generation, nodes.size(), nodes.data()};
}

void rebuild_key_index(KeyIndex& index, const NodeList& nodes) {
  index.built_for.set = false;
  index.key_heads.clear();
  index.span_heads.clear();
  index.key_next.assign(nodes.size(), -1);
  index.span_links.clear();
  // Runs backwards because each insert goes to the front of its chain: keys at nodes 2 and 7 with
  // one hash give head 2, then 7, then -1.
  for (size_t n = nodes.size(); n-- > 0;) {
    const RetainedNode& node = nodes[n];
    const auto i = static_cast<int32_t>(n);
    if (node.key) {
      const uint64_t h = key_hash(*node.key);
      index.key_next[n] = static_cast<int32_t>(head_of(index.key_heads, h));
      index.key_heads.insert_or_assign(h, probe_hash(h), static_cast<uint32_t>(i));
    }
    if (!node.text) continue;
    for (const TextSpan& span : node.text->links) {
      if (!span.key) continue;
      const uint64_t h = key_hash(*span.key);
      const uint32_t head = head_of(index.span_heads, h);
      // A node's links are handled together, so checking the head is enough to enter it once per
      // hash.
      if (head != kNoHead && index.span_links[head].first == n) continue;
      index.span_links.emplace_back(static_cast<uint32_t>(n), head);
      index.span_heads.insert_or_assign(h, probe_hash(h),
                                        static_cast<uint32_t>(index.span_links.size() - 1));
    }
  }
}

std::optional<uint32_t> key_index_match_part(const KeyIndex& index, const NodeList& nodes,
                                             std::string_view query, std::string_view part) {
  const uint32_t head = head_of(index.key_heads, key_hash(part));
  if (head == kNoHead) return std::nullopt;
  for (auto i = static_cast<int32_t>(head); i != -1; i = index.key_next[i]) {
    const RetainedNode& node = nodes[i];
    // The hash only narrows the candidates; the full query is checked against the node's path.
    // Chains ascend, so the first match is the lowest for this part.
    if (key_path_matches(query, node.path, node.key)) return static_cast<uint32_t>(i);
  }
  return std::nullopt;
}

std::optional<uint32_t> key_index_lookup(const KeyIndex& index, const NodeList& nodes,
                                         std::string_view query) {
  // Every part is tried: a lower node matched through a shorter part wins.
  std::optional<uint32_t> best;
  for_each_part(query, [&](std::string_view part) {
    const auto found = key_index_match_part(index, nodes, query, part);
    if (found && (!best || *found < *best)) best = found;
  });
  return best;
}

std::vector<uint32_t> key_index_find_path(const KeyIndex& index, std::string_view text) {
  std::vector<uint32_t> out;
  if (index.span_heads.size() == 0) return out;
  for_each_part(text, [&](std::string_view part) {
    for (uint32_t e = head_of(index.span_heads, key_hash(part)); e != kNoHead;
         e = index.span_links[e].second) {
      out.push_back(index.span_links[e].first);
    }
  });
  // One node can be reached through several parts; sorting first lets unique drop the repeats.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<uint32_t> find_node_by_key_path(const NodeList& nodes, std::string_view query) {
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (!node.key) continue;
    if (key_path_matches(query, node.path, node.key)) return i;
  }
  return std::nullopt;
}

bool key_index_prepare(KeyIndex& index, const NodeList& nodes, uint64_t generation, size_t reads) {
  const TreeStamp now = tree_stamp(nodes, generation);
  bool usable = index.built_for == now;
  // A build pays off for more than 8 reads, or when the previous call asked about the same stamp:
  // with 3 reads, the first call returns false and the second builds.
  if (!usable && (reads > 8 || index.requested_for == now)) {
    rebuild_key_index(index, nodes);
    index.built_for = now;
    usable = true;
  }
  index.requested_for = now;
  return usable;
}

}  // namespace oskel
