#include "oskel-runtime/view_context.h"

#include "oskel/memo.h"

namespace oskel {

void keyed_entry_upsert(std::vector<KeyedEntry>& list, std::string_view key, ReadKind kind) {
  for (const KeyedEntry& entry : list) {
    if (entry.kind == kind && entry.key == key) return;
  }
  list.push_back(KeyedEntry{kind, std::string(key)});
}

namespace {

LayoutAnswer answer_for(const Cx& cx, std::string_view key) {
  const auto it = cx.read_answers.find(key);
  return it == cx.read_answers.end() ? LayoutAnswer{} : it->second;
}

// A memoised region that is reused later does not read again; the scope
// keeps its reads to hand back then.
LayoutAnswer record_read(Cx& cx, std::string_view key, ReadKind kind) {
  keyed_entry_upsert(cx.read_requests, key, kind);
  const LayoutAnswer answer = answer_for(cx, key);
  MemoReadValue value;
  for (int i = 0; i < 4; ++i) value.values[i] = answer.rect[i];
  value.handle = answer.known ? 1 : 0;
  record_memo_read(kind == ReadKind::size ? MemoReadKind::named_shape : MemoReadKind::keyed_value,
                   key, value);
  return answer;
}

}  // namespace

LayoutAnswer read_layout(Cx& cx, std::string_view key) {
  return record_read(cx, key, ReadKind::plain);
}

LayoutAnswer read_layout_size(Cx& cx, std::string_view key) {
  return record_read(cx, key, ReadKind::size);
}

std::optional<std::array<float, 4>> caret_within(Cx& cx, std::string_view key) {
  cx.caret_check = 1;
  if (!cx.caret) return std::nullopt;
  std::string_view rest = cx.caret->path;
  while (true) {
    const size_t slash = rest.find('/');
    if (rest.substr(0, slash) == key) return cx.caret->rect;
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash + 1);
  }
}

Cx cx_snapshot(const Cx& parent) {
  return parent;
}

void cx_merge(Cx& parent, Cx child) {
  parent.reduce_motion = child.reduce_motion;
  parent.time_scale = child.time_scale;
  parent.caret_check = parent.caret_check || child.caret_check ? 1 : 0;
  for (KeyedEntry& entry : child.read_requests) {
    keyed_entry_upsert(parent.read_requests, entry.key, entry.kind);
  }
}

}  // namespace oskel
