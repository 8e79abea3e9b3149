#pragma once
// Memo scopes: every view build of a window runs inside one, on a per-thread
// stack, so code deep inside a view reaches the innermost scope without a
// parameter. A scope carries the window's commit record through the build and
// collects the reads that memoized regions make.
//
// A memoized region (`memo`) is built once and reused on later builds while
// its inputs compare equal; its recorded reads are handed back with the
// scope's output whenever the region is reused, so the commit can replay them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "oskel/element.h"
#include "oskel/state_access.h"

namespace oskel {

enum class MemoReadKind : uint8_t { element_query = 0, keyed_value = 1, named_shape = 2 };

// What a read saw. A named shape compares by width and height alone.
struct MemoReadValue {
  float values[4] = {0, 0, 0, 0};
  uint64_t handle = 0;
};

struct MemoRead {
  MemoReadKind kind = MemoReadKind::keyed_value;
  std::string key;
  MemoReadValue value;
  bool operator==(const MemoRead& other) const;
};

// A region's inputs, kept type-erased between builds.
struct MemoInputs {
  virtual ~MemoInputs() = default;
  virtual TypeIdent type() const = 0;
  virtual bool equals(const MemoInputs& other) const = 0;
};

template <class T>
struct MemoInputsOf final : MemoInputs {
  explicit MemoInputsOf(T v) : value(std::move(v)) {}
  TypeIdent type() const override { return type_ident<T>(); }
  bool equals(const MemoInputs& other) const override {
    return other.type() == type() && static_cast<const MemoInputsOf&>(other).value == value;
  }
  T value;
};

struct MemoCacheEntry {
  std::unique_ptr<MemoInputs> inputs;
  Element element;
  std::vector<MemoRead> reads;
  uint64_t last_build = 0;
  // The row of a virtual list it was last built or reused in (its row
  // identity); 0 outside rows.
  uint64_t row = 0;
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The memoised regions of a window by id. Every region of every build is
// looked up here, so the ids and their hashes sit in small lists apart from
// the large entries: a lookup reads one slot, one hash and one id.
class MemoEntryTable {
 public:
  // The entry filed under `id`, or null. Valid until the next insert or erase.
  MemoCacheEntry* find(std::string_view id);
  // Files `entry` under `id`, replacing what was there.
  void insert_or_assign(std::string_view id, MemoCacheEntry entry);
  // Visits every entry, to change it in place.
  template <class Visit>
  void for_each(Visit visit) {
    for (MemoCacheEntry& entry : m_entries) visit(entry);
  }
  // Drops every entry `drop` answers true for.
  template <class Drop>
  void erase_if(Drop drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      if (drop(m_entries[i])) continue;
      if (kept != i) {
        m_ids[kept] = std::move(m_ids[i]);
        m_hashes[kept] = m_hashes[i];
        m_entries[kept] = std::move(m_entries[i]);
      }
      ++kept;
    }
    if (kept == m_entries.size()) return;
    m_ids.resize(kept);
    m_hashes.resize(kept);
    m_entries.resize(kept);
    reindex();
  }
  std::size_t size() const { return m_entries.size(); }

 private:
  void reindex();
  std::vector<std::string> m_ids;
  std::vector<std::size_t> m_hashes;
  std::vector<MemoCacheEntry> m_entries;
  // Open addressing over a power-of-two table: 0 is empty, else index + 1.
  std::vector<std::uint32_t> m_slots;
};

// The part of a window's commit record that travels through the memo scope.
struct CommitRecord {
  uint64_t build_counter = 0;
  std::unordered_map<std::string, uint64_t, StringHash, std::equal_to<>> lookup;
  MemoEntryTable memo_entries;
};

struct BuildConstraints {
  float width = 0, height = 0;
  float scale = 1;
};

struct MemoScopeResult {
  CommitRecord record;
  std::vector<MemoRead> output;
  bool output_flag = false;
};

// Opens a scope: the build counter goes up, the lookup map is emptied in
// place (its capacity kept). Answers true; keep the answer for abandon.
//
// With `kept_rows` the scope builds only some rows of the view's lists (a
// remount): the regions of those rows, which stay mounted unbuilt, count as
// used, and so do the regions outside rows, which a partial build leaves
// for the next whole build to decide on; the regions of rows it neither
// keeps nor builds (rows that left their window) are not used.
bool memo_scope_begin(CommitRecord record, BuildConstraints constraints,
                      const std::unordered_set<uint64_t>* kept_rows = nullptr);
// Closes the innermost scope. Nothing is dropped here: a commit may build
// several times, and a region that only an earlier build of it used stays
// until the commit has been applied (`memo_evict_before`). With no open
// scope the program stops with "memo scope".
MemoScopeResult memo_scope_end();
// Drops every region that no build counted from `serial` on used (a commit
// passes the count its first build got); true when any went.
bool memo_evict_before(CommitRecord& record, uint64_t serial);
// The unwinding path of a build: drops the innermost scope whole.
void memo_scope_abandon(bool opened);
// Appends to the innermost read list unless it holds an equal read already.
// Outside a scope, or in a scope without a read list, does nothing.
void record_memo_read(MemoReadKind kind, std::string_view key, const MemoReadValue& value);
// Raises the innermost scope's output flag.
void memo_set_output_flag();
size_t memo_scope_depth();

// While a virtual list builds one of its rows, the innermost scope's row
// slot holds the row's identity, so that the regions built or reused in it
// belong to the row; the previous value comes back afterwards. With no open
// scope nothing is replaced.
class MemoCurrentRow {
 public:
  explicit MemoCurrentRow(uint64_t row);
  ~MemoCurrentRow();
  MemoCurrentRow(const MemoCurrentRow&) = delete;
  MemoCurrentRow& operator=(const MemoCurrentRow&) = delete;

 private:
  bool replaced_ = false;
  uint64_t previous_ = 0;
};

// `built` in the form memo regions hand back (children in a shared list, a
// fresh MemoMark), for a caller that keeps the element between builds
// itself: a copy of it is cheap, and the commit takes over the previous
// nodes of a copy it flattened last time.
Element memo_shared_form(Element built);

namespace detail {
// An entry to reuse (inputs equal): its reads are replayed and its element
// copied; null when the region has to be built.
const Element* memo_reuse(std::string_view id, const MemoInputs& inputs);
void memo_open_reads();
// Caches the built element in its shared form and returns that form: its
// children move into a shared list and it carries a MemoMark, so that the
// commit can take over the previous nodes of an unchanged region.
Element memo_close_reads(std::string_view id, std::unique_ptr<MemoInputs> inputs, Element built);
void memo_abandon_reads();
}  // namespace detail

// A memoized region: `build()` runs only when this region's inputs differ from
// those of the last build (or it has none); otherwise the element built then
// comes back. Outside any scope it simply builds. Inside one, the element
// comes back with its children in `shared_children` (shared with the cache,
// so handing it back copies nothing) and a MemoMark.
template <class Inputs, class Build>
Element memo(std::string_view id, const Inputs& inputs, Build&& build) {
  if (memo_scope_depth() == 0) return build();
  MemoInputsOf<Inputs> probe(inputs);
  if (const Element* cached = detail::memo_reuse(id, probe)) return cached->clone();
  detail::memo_open_reads();
  struct Guard {
    bool armed = true;
    ~Guard() {
      if (armed) detail::memo_abandon_reads();
    }
  } guard;
  Element built = build();
  guard.armed = false;
  return detail::memo_close_reads(
      id, std::make_unique<MemoInputsOf<Inputs>>(std::move(probe.value)), std::move(built));
}

}  // namespace oskel
