#include "oskel/memo.h"

#include <algorithm>
#include <utility>

#include "oskel-motion/stop.h"

namespace oskel {

namespace {

struct MemoScope {
  CommitRecord record;
  BuildConstraints constraints;
  std::vector<std::vector<MemoRead>> read_lists;
  std::vector<MemoRead> output;
  bool output_flag = false;
  uint64_t current_row = 0;  // the row being built; 0 outside rows
};

// Set once the thread's stack is destroyed; a plain byte has no destructor,
// so it can still be read by what runs later in the thread's teardown.
thread_local bool t_stack_gone = false;

struct ScopeStack {
  std::vector<MemoScope> scopes;
  bool busy = false;
  ScopeStack() = default;
  ScopeStack(const ScopeStack&) = delete;
  ScopeStack& operator=(const ScopeStack&) = delete;
  ~ScopeStack() { t_stack_gone = true; }
};

thread_local ScopeStack t_stack;

// Exclusive use of the thread's stack for one operation.
class StackUse {
 public:
  StackUse() {
    if (t_stack_gone) misuse_stop("memo scope stack used after its thread tore it down");
    if (t_stack.busy) misuse_stop("memo scope stack used while already in use");
    t_stack.busy = true;
  }
  ~StackUse() { t_stack.busy = false; }
  std::vector<MemoScope>& scopes() { return t_stack.scopes; }
};

void append_unique(std::vector<MemoRead>& list, const MemoRead& read) {
  if (std::find(list.begin(), list.end(), read) == list.end()) list.push_back(read);
}

}  // namespace

MemoCacheEntry* MemoEntryTable::find(std::string_view id) {
  if (m_slots.empty()) return nullptr;
  const std::size_t hash = StringHash{}(id);
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = m_slots[i];
    if (slot == 0) return nullptr;
    if (m_hashes[slot - 1] == hash && m_ids[slot - 1] == id) return &m_entries[slot - 1];
  }
}

void MemoEntryTable::insert_or_assign(std::string_view id, MemoCacheEntry entry) {
  if (MemoCacheEntry* found = find(id)) {
    *found = std::move(entry);
    return;
  }
  m_ids.emplace_back(id);
  m_hashes.push_back(StringHash{}(id));
  m_entries.push_back(std::move(entry));
  // At most half full, so that a miss ends soon.
  if (m_entries.size() * 2 > m_slots.size()) {
    reindex();
    return;
  }
  const std::size_t mask = m_slots.size() - 1;
  std::size_t i = m_hashes.back() & mask;
  while (m_slots[i] != 0) i = (i + 1) & mask;
  m_slots[i] = static_cast<std::uint32_t>(m_entries.size());
}

void MemoEntryTable::reindex() {
  std::size_t capacity = 16;
  while (capacity < m_entries.size() * 2) capacity *= 2;
  m_slots.assign(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::size_t n = 0; n < m_entries.size(); ++n) {
    std::size_t i = m_hashes[n] & mask;
    while (m_slots[i] != 0) i = (i + 1) & mask;
    m_slots[i] = static_cast<std::uint32_t>(n + 1);
  }
}

bool MemoRead::operator==(const MemoRead& other) const {
  if (kind != other.kind || key != other.key) return false;
  if (kind == MemoReadKind::named_shape)
    return value.values[0] == other.value.values[0] && value.values[1] == other.value.values[1];
  return value.handle == other.value.handle &&
         std::equal(std::begin(value.values), std::end(value.values), other.value.values);
}

bool memo_scope_begin(CommitRecord record, BuildConstraints constraints,
                      const std::unordered_set<uint64_t>* kept_rows) {
  StackUse use;
  record.build_counter += 1;
  record.lookup.clear();  // keeps the buckets: a steady view does not allocate
  // A partial build leaves every region outside rows, and those of the rows
  // it keeps, mounted unbuilt: they count as used.
  if (kept_rows) {
    record.memo_entries.for_each([&](MemoCacheEntry& entry) {
      if (entry.row == 0 || kept_rows->contains(entry.row)) entry.last_build = record.build_counter;
    });
  }
  MemoScope scope;
  scope.record = std::move(record);
  scope.constraints = constraints;
  use.scopes().push_back(std::move(scope));
  return true;
}

MemoScopeResult memo_scope_end() {
  StackUse use;
  if (use.scopes().empty()) misuse_stop("memo scope");
  MemoScope scope = std::move(use.scopes().back());
  use.scopes().pop_back();
  return {std::move(scope.record), std::move(scope.output), scope.output_flag};
}

bool memo_evict_before(CommitRecord& record, uint64_t serial) {
  const std::size_t before = record.memo_entries.size();
  record.memo_entries.erase_if(
      [serial](const MemoCacheEntry& entry) { return entry.last_build < serial; });
  return record.memo_entries.size() != before;
}

void memo_scope_abandon(bool opened) {
  StackUse use;
  if (opened && !use.scopes().empty()) use.scopes().pop_back();
}

void record_memo_read(MemoReadKind kind, std::string_view key, const MemoReadValue& value) {
  StackUse use;
  if (use.scopes().empty() || use.scopes().back().read_lists.empty()) return;
  append_unique(use.scopes().back().read_lists.back(), MemoRead{kind, std::string(key), value});
}

void memo_set_output_flag() {
  StackUse use;
  if (!use.scopes().empty()) use.scopes().back().output_flag = true;
}

size_t memo_scope_depth() {
  StackUse use;
  return use.scopes().size();
}

MemoCurrentRow::MemoCurrentRow(uint64_t row) {
  StackUse use;
  if (use.scopes().empty()) return;
  replaced_ = true;
  previous_ = std::exchange(use.scopes().back().current_row, row);
}

MemoCurrentRow::~MemoCurrentRow() {
  if (!replaced_) return;
  StackUse use;
  if (!use.scopes().empty()) use.scopes().back().current_row = previous_;
}

namespace detail {

const Element* memo_reuse(std::string_view id, const MemoInputs& inputs) {
  StackUse use;
  MemoScope& scope = use.scopes().back();
  MemoCacheEntry* found = scope.record.memo_entries.find(id);
  if (!found || !found->inputs->equals(inputs)) return nullptr;
  MemoCacheEntry& entry = *found;
  entry.last_build = scope.record.build_counter;
  entry.row = scope.current_row;
  // A reused region did not run its reads again: replay them.
  for (const MemoRead& read : entry.reads) {
    // It asked where the caret is (an element query): the build must know.
    if (read.kind == MemoReadKind::element_query) scope.output_flag = true;
    append_unique(scope.output, read);
    if (!scope.read_lists.empty()) append_unique(scope.read_lists.back(), read);
  }
  return &entry.element;
}

void memo_open_reads() {
  StackUse use;
  use.scopes().back().read_lists.emplace_back();
}

namespace {

uint64_t next_memo_id() {
  thread_local uint64_t counter = 0;
  return ++counter;
}

// The element with every child in one shared list and a mark of its own.
Element shared_form(Element built) {
  std::vector<Element> children;
  if (built.shared_children) {
    children.reserve(built.shared_children->size() + built.children.size());
    for (const Element& c : *built.shared_children) children.push_back(c.clone());
  }
  // Children after the one that ends the list are never shown; the shared
  // list, which no walk cuts short, leaves them out.
  for (Element& c : built.children) {
    if (c.ends_children) break;
    children.push_back(std::move(c));
  }
  built.children.clear();
  built.shared_children = make_shared_children(std::move(children));
  built.memo_mark.reset();
  MemoMark mark;
  mark.memo_id = next_memo_id();
  mark.valid = true;
  mark.snapshot = make_rc<Element>(built.clone());
  built.memo_mark = make_rc<MemoMark>(std::move(mark));
  return built;
}

}  // namespace

Element memo_close_reads(std::string_view id, std::unique_ptr<MemoInputs> inputs, Element built) {
  StackUse use;
  MemoScope& scope = use.scopes().back();
  std::vector<MemoRead> reads = std::move(scope.read_lists.back());
  scope.read_lists.pop_back();
  for (const MemoRead& read : reads)
    if (!scope.read_lists.empty()) append_unique(scope.read_lists.back(), read);
  Element shared = shared_form(std::move(built));
  MemoCacheEntry entry{std::move(inputs), shared.clone(), std::move(reads),
                       scope.record.build_counter, scope.current_row};
  scope.record.memo_entries.insert_or_assign(id, std::move(entry));
  return shared;
}

void memo_abandon_reads() {
  StackUse use;
  if (!use.scopes().empty() && !use.scopes().back().read_lists.empty())
    use.scopes().back().read_lists.pop_back();
}

}  // namespace detail

Element memo_shared_form(Element built) {
  return detail::shared_form(std::move(built));
}

}  // namespace oskel
