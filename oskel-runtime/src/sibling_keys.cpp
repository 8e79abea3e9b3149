/*
 * Walks an element tree from the root down and gives keyed siblings distinct keys, renaming the
 * later duplicates in place. Each group of children first takes a cheap test, and only a group
 * that fails it pays for the exact pass. A group is settled before its children are entered, so
 * the path shown in a warning already contains renamed ancestors. The path buffer, the hashes and
 * the set of reported keys are kept per thread and reused from call to call.
 */
#include "oskel-runtime/sibling_keys.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "oskel-runtime/element_path.h"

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

bool keys_unique(const std::vector<Element>& children) {
  size_t keyed = 0;
  for (const Element& c : children) keyed += c.key_text ? 1 : 0;
  if (keyed <= 1) return true;
  // Eight keys need at most 28 comparisons, so small groups skip hashing and sorting.
  if (keyed <= 8) {
    for (size_t i = 0; i < children.size(); ++i) {
      if (!children[i].key_text) continue;
      for (size_t j = i + 1; j < children.size(); ++j) {
        if (children[j].key_text && *children[j].key_text == *children[i].key_text) return false;
      }
    }
    return true;
  }
  // A hash collision only sends the group through the exact rename pass.
  std::vector<size_t>& hashes = scratch().hashes;
  hashes.clear();
  for (const Element& c : children) {
    if (c.key_text) hashes.push_back(std::hash<std::string>{}(*c.key_text));
  }
  std::sort(hashes.begin(), hashes.end());
  // Equal keys have equal hashes and sorting puts these side by side, so no equal neighbours
  // proves that the keys differ.
  return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
}

void warn_once(const std::string& key, const std::string& parent, const std::string& renamed) {
  if (!scratch().warned.insert(key).second) return;
  std::fprintf(stderr,
               "oskel: duplicate key %s under %s; give siblings unique keys; the later one is "
               "renamed %s\n",
               key.c_str(), parent.c_str(), renamed.c_str());
}

// `taken` starts with the whole group's keys so that a new name cannot clash with a sibling
// further on: a, a, a#dup1 becomes a, a#dup2, a#dup1.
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

bool check(Element& element, std::string& path) {
  bool renamed = false;
  if (!keys_unique(element.children)) renamed |= rename_duplicates(element.children, path);
  const size_t length = path.size();
  uint64_t index = 0;
  for (Element& child : element.children) {
    append_path_segment(path,
                        child.key_text ? std::optional<std::string_view>(*child.key_text)
                                       : std::nullopt,
                        index++);
    renamed |= check(child, path);
    // Cuts the child's segment off again; otherwise the next sibling's path would continue from
    // this child.
    path.resize(length);
  }
  return renamed;
}

}  // namespace

bool check_sibling_keys(Element& root) {
  std::string& path = scratch().path;
  path.clear();
  append_path_segment(path,
                      root.key_text ? std::optional<std::string_view>(*root.key_text)
                                    : std::nullopt,
                      0);
  return check(root, path);
}

}  // namespace oskel
