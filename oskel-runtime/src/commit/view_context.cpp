/*
 * Answers a view's questions about laid-out elements and the caret from data the Cx already holds,
 * and records that they were asked. Layout reads all pass through record_read, which looks up the
 * answer, notes it for memoised regions and files a request in `read_requests`. A child context
 * starts with a copy of that list, and cx_merge folds it back without duplicates. The list's
 * borrow counter stops the program when a write meets another use of it.
 */
#include "oskel-runtime/view_context.h"

#include <limits>
#include <string>

#include "oskel-motion/stop.h"
#include "oskel/memo.h"

namespace oskel {

namespace {

[[noreturn]] void borrow_stop(std::string_view what, const std::source_location& at) {
  std::string message(what);
  message += " at ";
  message += at.file_name();
  message += ':';
  message += std::to_string(at.line());
  message += ':';
  message += std::to_string(at.column());
  misuse_stop(message);
}

// The list taken for writing for the guard's life.
class WriteBorrow {
 public:
  WriteBorrow(ReadRequests& list, const std::source_location& at) : m_list(list) {
    // The counter is 0 when the list is free, -1 under a writer and the number of readers
    // otherwise, so a writer needs exactly 0.
    if (m_list.borrow != 0) borrow_stop("read requests already borrowed", at);
    m_list.borrow = -1;
  }
  ~WriteBorrow() { m_list.borrow = 0; }
  WriteBorrow(const WriteBorrow&) = delete;
  WriteBorrow& operator=(const WriteBorrow&) = delete;
  std::vector<KeyedEntry>& entries() { return m_list.entries; }

 private:
  ReadRequests& m_list;
};

// The list taken for reading for the guard's life.
class ReadBorrow {
 public:
  ReadBorrow(const ReadRequests& list, const std::source_location& at) : m_list(list) {
    // A full counter is refused as well, since one more reader would overflow it.
    if (m_list.borrow < 0 || m_list.borrow == std::numeric_limits<intptr_t>::max())
      borrow_stop("read requests already mutably borrowed", at);
    // The list is const here, so `borrow` has to stay a mutable member.
    ++m_list.borrow;
  }
  ~ReadBorrow() { --m_list.borrow; }
  ReadBorrow(const ReadBorrow&) = delete;
  ReadBorrow& operator=(const ReadBorrow&) = delete;

 private:
  const ReadRequests& m_list;
};

// Decides whether an incoming read adds anything to one already listed. Key and way of comparing
// must both match: a comparer object matches by its type, a shared comparer by being the same
// object, so two equal but separate ones stay two entries. A plain read and a compared read of one
// key are both kept.
bool same_read(const KeyedEntry& have, const KeyedEntry& incoming) {
  if (have.key != incoming.key) return false;
  if (incoming.kind == ReadKind::plain) return have.kind != ReadKind::compared;
  if (have.kind != ReadKind::compared) return false;
  if (incoming.comparer_object)
    return have.comparer_object && have.comparer_type == incoming.comparer_type;
  return !have.comparer_object && have.comparer_table == incoming.comparer_table;
}

// What the last layout gave `key`; nothing known when it gave it nothing.
LayoutAnswer layout_read_lookup(const decltype(Cx::read_answers)& answers, std::string_view key) {
  if (answers.empty()) return {};
  const auto it = answers.find(key);
  return it == answers.end() ? LayoutAnswer{} : it->second;
}

MemoReadValue memo_value(bool known, const std::array<float, 4>& rect) {
  MemoReadValue value;
  for (int i = 0; i < 4; ++i) value.values[i] = rect[i];
  // Keeps an unknown element apart from a known one whose rectangle is all zeros.
  value.handle = known ? 1 : 0;
  return value;
}

// A memoised region that is reused later does not read again; the scope
// keeps its reads to hand back then. A size read comes back as one, holding
// the width and height its shapes compare by; a read with a shared comparer
// comes back plain, which rebuilds on any move.
LayoutAnswer record_read(Cx& cx, KeyedEntry entry) {
  const LayoutAnswer answer = layout_read_lookup(cx.read_answers, entry.key);
  const bool sized = entry.comparer_object && entry.comparer_type == type_ident<SizeComparer>();
  const std::array<float, 4>& r = answer.rect;
  // For a rectangle {10, 20, 300, 40} a size read records {300, 40, 0, 0}, so a move to x 15
  // leaves the recorded values as they were.
  record_memo_read(sized ? MemoReadKind::named_shape : MemoReadKind::keyed_value, entry.key,
                   memo_value(answer.known, sized ? std::array<float, 4>{r[2], r[3], 0, 0} : r));
  const std::source_location at = entry.location;
  WriteBorrow list(cx.read_requests, at);
  keyed_entry_upsert(list.entries(), std::move(entry));
  return answer;
}

}  // namespace

void keyed_entry_upsert(std::vector<KeyedEntry>& list, KeyedEntry entry) {
  for (const KeyedEntry& have : list) {
    // The entry already listed stays, and with it the source location of the earlier read.
    if (same_read(have, entry)) return;
  }
  list.push_back(std::move(entry));
}

LayoutAnswer read_layout(Cx& cx, std::string_view key, std::source_location location) {
  KeyedEntry entry;
  entry.key = std::string(key);
  entry.location = location;
  return record_read(cx, std::move(entry));
}

LayoutSize read_layout_size(Cx& cx, std::string_view key, std::source_location location) {
  const LayoutAnswer answer = record_read(cx, typed_read_entry<SizeComparer>(key, location));
  return {answer.known, answer.rect[2], answer.rect[3]};
}

LayoutAnswer read_layout_compared(Cx& cx, std::string_view key,
                                  std::shared_ptr<const ReadComparer> comparer,
                                  std::source_location location) {
  // Without a comparer this is a plain read, so a compared entry made here always has a comparer.
  if (!comparer) return read_layout(cx, key, location);
  KeyedEntry entry;
  entry.kind = ReadKind::compared;
  entry.comparer_table = std::move(comparer);
  entry.key = std::string(key);
  entry.location = location;
  return record_read(cx, std::move(entry));
}

std::optional<std::array<float, 4>> caret_within(Cx& cx, std::string_view key) {
  // Set before the lookup, so the view is known to depend on the caret even when there is none
  // yet.
  cx.caret_check = 1;
  std::optional<std::array<float, 4>> found;
  if (cx.caret) {
    std::string_view rest = cx.caret->caret_path;
    // Compares the key with one whole path segment per round. In `form/name/input` the key `name`
    // matches on the second round; `nam` does not, nor does `form/name`, as a segment holds no
    // slash.
    while (true) {
      const size_t slash = rest.find('/');
      if (rest.substr(0, slash) == key) {
        found = cx.caret->caret_bounds;
        break;
      }
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  // A memoised region reused without building still asked for the caret.
  record_memo_read(MemoReadKind::element_query, key,
                   memo_value(found.has_value(), found.value_or(std::array<float, 4>{})));
  return found;
}

Cx cx_snapshot(const Cx& parent) {
  // Held across the copy, so a snapshot taken while the list is being written stops instead of
  // copying it.
  const ReadBorrow reads(parent.read_requests, std::source_location::current());
  Cx child = parent;
  // The copy was made while the guard counted as a reader; the child's list must start out free or
  // its first read could not be filed.
  child.read_requests.borrow = 0;
  return child;
}

// The child's motion settings replace the parent's, while the caret check stays set once either
// side asked. The child also brings back the entries it was given at the snapshot; the upsert
// drops those.
void cx_merge(Cx& parent, Cx child) {
  parent.reduce_motion = child.reduce_motion;
  parent.time_scale = child.time_scale;
  parent.caret_check = parent.caret_check || child.caret_check ? 1 : 0;
  WriteBorrow list(parent.read_requests, std::source_location::current());
  for (KeyedEntry& entry : child.read_requests.entries) {
    keyed_entry_upsert(list.entries(), std::move(entry));
  }
}

}  // namespace oskel
