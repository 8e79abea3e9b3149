#include "commit/sibling_keys.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "commit/element_path.h"

namespace oskel {

namespace {

struct Scratch {
  std::vector<size_t> hashes;
  std::string path;
  std::unordered_set<std::string> warned;  // keys already reported on this thread
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Calls f for every child in sibling order: the shared list, then the owned ones.
template <class F>
void for_each_child(const Element& e, F&& f) {
  if (e.shared_children) {
    for (const Element& c : *e.shared_children) f(c);
  }
  for (const Element& c : e.children) f(c);
}

bool keys_unique(const Element& e) {
  size_t keyed = 0;
  for_each_child(e, [&](const Element& c) { keyed += c.key_text ? 1 : 0; });
  if (keyed <= 1) return true;
  if (keyed <= 8) {
    std::array<const std::string*, 8> keys{};
    size_t n = 0;
    bool unique = true;
    for_each_child(e, [&](const Element& c) {
      if (!c.key_text) return;
      for (size_t i = 0; i < n; ++i) unique = unique && *keys[i] != *c.key_text;
      keys[n++] = &*c.key_text;
    });
    return unique;
  }
  // The keys' hashes go into an open table at most half full (0 marks a free
  // slot). A hash collision only sends the group through the exact rename pass.
  std::vector<size_t>& table = scratch().hashes;
  size_t size = 16;
  while (size < 2 * keyed) size <<= 1;
  table.assign(size, 0);
  bool unique = true;
  for_each_child(e, [&](const Element& c) {
    if (!c.key_text || !unique) return;
    const size_t hash = std::max<size_t>(std::hash<std::string>{}(*c.key_text), 1);
    size_t slot = hash & (size - 1);
    while (table[slot] != 0 && table[slot] != hash) slot = (slot + 1) & (size - 1);
    unique = table[slot] == 0;
    table[slot] = hash;
  });
  return unique;
}

bool tree_keys_unique(const Element& e) {
  // A memoised subtree was checked when it was first committed.
  if (e.memo_mark && e.memo_mark->keys_checked && e.children.empty()) return true;
  if (!keys_unique(e)) return false;
  bool unique = true;
  for_each_child(e, [&](const Element& c) { unique = unique && tree_keys_unique(c); });
  if (unique && e.memo_mark && e.children.empty()) e.memo_mark->keys_checked = true;
  return unique;
}

// Shared children are never changed in place: an element whose shared list
// needs a rename takes copies of them as its own and stops being memoised.
void unshare(Element& e) {
  if (!e.shared_children) return;
  std::vector<Element> children;
  children.reserve(e.shared_children->size() + e.children.size());
  for (const Element& c : *e.shared_children) children.push_back(c.clone());
  for (Element& c : e.children) children.push_back(std::move(c));
  e.children = std::move(children);
  e.shared_children = {};
  e.memo_mark = {};
}

void warn_once(const std::string& key, const std::string& parent, const std::string& renamed) {
  if (!scratch().warned.insert(key).second) return;
  std::fprintf(stderr,
               "oskel: duplicate key %s under %s; give siblings unique keys; the later one is "
               "renamed %s\n",
               key.c_str(), parent.c_str(), renamed.c_str());
}

bool rename_duplicates(std::vector<Element>& children, const std::string& parent) {
  std::unordered_set<std::string> taken;
  for (const Element& c : children) {
    if (c.key_text) taken.insert(*c.key_text);
  }
  std::unordered_set<std::string> seen;
  bool renamed_any = false;
  for (Element& c : children) {
    if (!c.key_text) continue;
    if (seen.insert(*c.key_text).second) continue;
    const std::string original = *c.key_text;
    std::string renamed;
    for (uint64_t n = 1;; ++n) {
      renamed = original + "#dup" + std::to_string(n);
      if (!taken.contains(renamed)) break;
    }
    taken.insert(renamed);
    seen.insert(renamed);
    warn_once(original, parent, renamed);
    c.key_text = std::move(renamed);
    renamed_any = true;
  }
  return renamed_any;
}

bool fix(Element& element, std::string& path) {
  if (tree_keys_unique(element)) return false;
  unshare(element);
  bool renamed = false;
  if (!keys_unique(element)) renamed |= rename_duplicates(element.children, path);
  const size_t length = path.size();
  uint64_t index = 0;
  for (Element& child : element.children) {
    append_path_segment(
        path, child.key_text ? std::optional<std::string_view>(*child.key_text) : std::nullopt,
        index++);
    renamed |= fix(child, path);
    path.resize(length);
  }
  return renamed;
}

}  // namespace

bool check_sibling_keys(Element& root) {
  return check_sibling_keys(root, {}, 0);
}

bool check_sibling_keys(Element& element, std::string_view parent_path, uint64_t index) {
  std::string& path = scratch().path;
  path.assign(parent_path);
  append_path_segment(
      path, element.key_text ? std::optional<std::string_view>(*element.key_text) : std::nullopt,
      index);
  return fix(element, path);
}

}  // namespace oskel
