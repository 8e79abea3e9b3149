#include "commit/sibling_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commit/element_path.h"
#include "oskel-motion/stop.h"

namespace oskel {

namespace {

struct Scratch {
  std::string path;
  std::unordered_set<std::string> warned;  // keys already reported on this thread
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// A fixed, unseeded hash (64-bit FNV-1a): the same key hashes the same in
// every run.
uint64_t key_hash(std::string_view key) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : key) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

void sort_hashes(std::vector<uint64_t>& values) {
  if (values.size() > 20) {
    std::sort(values.begin(), values.end());
    return;
  }
  for (size_t i = 1; i < values.size(); ++i) {
    const uint64_t v = values[i];
    size_t j = i;
    for (; j > 0 && values[j - 1] > v; --j) values[j] = values[j - 1];
    values[j] = v;
  }
}

// Calls f for every key among the elements of a, then of b.
template <class F>
void for_each_key(std::span<const Element> a, std::span<const Element> b, F&& f) {
  for (const Element& c : a) {
    if (c.key_text) f(*c.key_text);
  }
  for (const Element& c : b) {
    if (c.key_text) f(*c.key_text);
  }
}

std::span<const Element> shared_of(const Element& e) {
  if (!e.shared_children) return {};
  return e.shared_children->elements;
}

}  // namespace

bool sibling_keys_unique(std::span<const Element> a, std::span<const Element> b,
                         std::vector<uint64_t>& scratch) {
  size_t keyed = 0;
  for_each_key(a, b, [&](const std::string&) { ++keyed; });
  if (keyed <= 1) return true;
  if (keyed <= 8) {
    std::array<const std::string*, 8> keys{};
    size_t n = 0;
    bool unique = true;
    for_each_key(a, b, [&](const std::string& key) {
      for (size_t i = 0; i < n; ++i) unique = unique && *keys[i] != key;
      keys[n++] = &key;
    });
    return unique;
  }
  // A hash collision counts as a duplicate: the rename pass then compares
  // the keys themselves.
  scratch.clear();
  for_each_key(a, b, [&](const std::string& key) { scratch.push_back(key_hash(key)); });
  sort_hashes(scratch);
  return std::adjacent_find(scratch.begin(), scratch.end()) == scratch.end();
}

bool element_keys_unique(const Element& element, std::vector<uint64_t>& scratch) {
  // A shared list holding a focused text field is never vouched for: the
  // commit takes it as its own, so the field is built from this view.
  if (element.shared_children && element.shared_children->focused_edit) return false;
  // A memoised subtree was checked when it was first committed.
  if (element.memo_mark && element.memo_mark->keys_checked && element.children.empty()) return true;
  if (element.key_check_exempt == 0 &&
      !sibling_keys_unique(shared_of(element), element.children, scratch))
    return false;
  for (const Element& child : shared_of(element)) {
    if (!element_keys_unique(child, scratch)) return false;
  }
  for (const Element& child : element.children) {
    if (!element_keys_unique(child, scratch)) return false;
  }
  if (element.memo_mark && element.children.empty()) element.memo_mark->keys_checked = true;
  return true;
}

bool element_tree_keys_unique(const Element& root) {
  thread_local std::vector<uint64_t> hashes;
  thread_local bool borrowed = false;
  if (borrowed) misuse_stop("element_tree_keys_unique called while it runs");
  borrowed = true;
  const bool unique = element_keys_unique(root, hashes);
  borrowed = false;
  return unique;
}

namespace {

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

// To the commit's warnings when it keeps them, else once per key on
// standard error.
void warn(const std::string& key, const std::string& parent, const std::string& renamed,
          std::vector<std::string>* sink) {
  if (!sink && !scratch().warned.insert(key).second) return;
  std::string line = "oskel: duplicate key " + key + " under " + parent +
                     "; give siblings unique keys; the later one is renamed " + renamed;
  if (sink) {
    sink->push_back(std::move(line));
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

bool rename_duplicates(std::vector<Element>& children, const std::string& parent,
                       std::vector<std::string>* sink) {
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
    warn(original, parent, renamed, sink);
    c.key_text = std::move(renamed);
    renamed_any = true;
  }
  return renamed_any;
}

bool fix(Element& element, std::string& path, std::vector<uint64_t>& hashes,
         std::vector<std::string>* sink) {
  if (element_keys_unique(element, hashes)) return false;
  unshare(element);
  bool renamed = false;
  if (element.key_check_exempt == 0 && !sibling_keys_unique({}, element.children, hashes))
    renamed |= rename_duplicates(element.children, path, sink);
  const size_t length = path.size();
  uint64_t index = 0;
  for (Element& child : element.children) {
    append_path_segment(
        path, child.key_text ? std::optional<std::string_view>(*child.key_text) : std::nullopt,
        index++);
    renamed |= fix(child, path, hashes, sink);
    path.resize(length);
  }
  return renamed;
}

}  // namespace

bool check_sibling_keys(Element& root) {
  return check_sibling_keys(root, {}, 0, nullptr);
}

bool check_sibling_keys(Element& element, std::string_view parent_path, uint64_t index,
                        std::vector<std::string>* sink) {
  if (element_tree_keys_unique(element)) return false;
  std::string& path = scratch().path;
  path.assign(parent_path);
  append_path_segment(
      path, element.key_text ? std::optional<std::string_view>(*element.key_text) : std::nullopt,
      index);
  thread_local std::vector<uint64_t> hashes;
  return fix(element, path, hashes, sink);
}

}  // namespace oskel
