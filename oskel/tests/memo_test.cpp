#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "oskel/view.h"

namespace oskel {
namespace {

struct RowInputs {
  std::string title;
  bool selected;
  bool operator==(const RowInputs&) const = default;
};

// One window's view build: a list whose rows are memoized regions.
// Each build is a commit of its own unless `more` says that another build
// of the same commit follows; a commit drops what none of its builds used.
struct Window {
  CommitRecord record;
  int row_builds = 0;
  std::optional<uint64_t> commit_serial;

  Element build(const std::vector<RowInputs>& rows, bool more = false) {
    if (!commit_serial) commit_serial = record.build_counter + 1;
    EXPECT_TRUE(memo_scope_begin(std::move(record), {800, 600, 1}));
    Element list = Element().column();
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string id = "row-" + std::to_string(i);
      list = std::move(list).child(memo(id, rows[i], [&] {
        ++row_builds;
        record_memo_read(MemoReadKind::keyed_value, id, MemoReadValue{{1, 2, 3, 4}, 0});
        return Element()
            .key(id)
            .child(text_element(rows[i].title))
            .background(rows[i].selected ? kWhite : kTransparent);
      }));
    }
    MemoScopeResult result = memo_scope_end();
    record = std::move(result.record);
    last_output = std::move(result.output);
    if (!more) {
      memo_evict_before(record, *commit_serial);
      commit_serial.reset();
    }
    return list;
  }
  std::vector<MemoRead> last_output;
};

TEST(Memo, RegionIsReusedWhileItsInputsAreEqualAndRebuiltWhenNot) {
  Window w;
  std::vector<RowInputs> rows = {{"a", false}, {"b", false}, {"c", true}};
  Element first = w.build(rows);
  EXPECT_EQ(w.row_builds, 3);
  EXPECT_TRUE(w.last_output.empty());

  Element second = w.build(rows);
  EXPECT_EQ(w.row_builds, 3);  // nothing rebuilt
  ASSERT_EQ(second.children.size(), 3u);
  EXPECT_EQ(second.children[2].background_color, kWhite);
  // Reused regions share their children with the cache.
  ASSERT_TRUE(second.children[1].shared_children);
  EXPECT_EQ(&*second.children[1].shared_children, &*first.children[1].shared_children);
  EXPECT_EQ(second.children[1].shared_children->at(0).text->text, "b");
  ASSERT_TRUE(second.children[1].memo_mark);
  EXPECT_TRUE(second.children[1].memo_mark->valid);
  EXPECT_EQ(w.last_output.size(), 3u);  // the reused rows' reads come back

  rows[1].title = "B";
  Element third = w.build(rows);
  EXPECT_EQ(w.row_builds, 4);  // only the changed row
  EXPECT_EQ(third.children[1].shared_children->at(0).text->text, "B");
  EXPECT_NE(third.children[1].memo_mark->memo_id, second.children[1].memo_mark->memo_id);
  EXPECT_EQ(third.children[0].memo_mark->memo_id, second.children[0].memo_mark->memo_id);
  EXPECT_EQ(w.record.build_counter, 3u);
}

TEST(Memo, RegionsNotSeenInABuildAreDropped) {
  Window w;
  w.build({{"a", false}, {"b", false}});
  w.build({{"a", false}});
  EXPECT_EQ(w.record.memo_entries.size(), 1u);
  w.build({{"a", false}, {"b", false}});
  EXPECT_EQ(w.row_builds, 3);
}

// A commit that builds again (a focus move, a changed layout read) keeps
// what its first build met though the second did not: the view may meet it
// again in the next commit, and it goes only once a whole commit passed it.
TEST(Memo, ARegionOnlyAnEarlierBuildOfTheCommitMetStaysUntilACommitMeetsItNot) {
  Window w;
  w.build({{"a", false}, {"b", false}});
  w.build({{"a", false}, {"b", false}}, true);
  w.build({{"a", false}});
  EXPECT_EQ(w.record.memo_entries.size(), 2u);
  w.build({{"a", false}, {"b", false}});
  EXPECT_EQ(w.row_builds, 2);
  w.build({{"a", false}});
  EXPECT_EQ(w.record.memo_entries.size(), 1u);
}

// What a row of a virtual list memoises belongs to the row. A build of
// only some rows (a remount) drops the regions of rows it neither keeps nor
// builds and leaves the view's other regions alone; a whole build drops
// every region it did not meet.
TEST(Memo, RegionsBuiltInARowBelongToItAndAPartialBuildKeepsOnlyTheRowsItNames) {
  const auto region = [](std::string_view id) { return memo(id, 1, [] { return Element(); }); };
  CommitRecord record;
  memo_scope_begin(std::move(record), {800, 600, 1});
  region("panel");
  for (const uint64_t row : {7u, 8u, 9u}) {
    const MemoCurrentRow slot(row);
    region("row-" + std::to_string(row));
  }
  region("footer");  // the slot was put back
  record = memo_scope_end().record;
  ASSERT_EQ(record.memo_entries.size(), 5u);
  EXPECT_EQ(record.memo_entries.find("footer")->row, 0u);
  EXPECT_EQ(record.memo_entries.find("row-8")->row, 8u);

  struct Case {
    std::optional<std::unordered_set<uint64_t>> kept;  // none: a whole build
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {std::unordered_set<uint64_t>{7, 9}, {"footer", "panel", "row-7", "row-9"}},
      {std::unordered_set<uint64_t>{}, {"footer", "panel"}},
      {std::nullopt, {}},
  };
  for (const Case& c : cases) {
    CommitRecord copy;
    for (const std::string id : {"panel", "footer", "row-7", "row-8", "row-9"}) {
      const MemoCacheEntry& e = *record.memo_entries.find(id);
      copy.memo_entries.insert_or_assign(
          id,
          MemoCacheEntry{
              std::make_unique<MemoInputsOf<int>>(1), e.element.clone(), {}, e.last_build, e.row});
    }
    copy.build_counter = record.build_counter;
    memo_scope_begin(std::move(copy), {800, 600, 1}, c.kept ? &*c.kept : nullptr);
    copy = memo_scope_end().record;
    memo_evict_before(copy, copy.build_counter);
    std::vector<std::string> left;
    for (const std::string id : {"footer", "panel", "row-7", "row-8", "row-9"})
      if (copy.memo_entries.find(id)) left.push_back(id);
    EXPECT_EQ(left, c.left);
  }
}

TEST(Memo, ManyRegionsAreFoundAgainAfterSomeWereDropped) {
  Window w;
  std::vector<RowInputs> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({"row " + std::to_string(i), false});
  w.build(rows);
  EXPECT_EQ(w.row_builds, 300);
  // Fewer rows: the regions past the end go, the rest are reused.
  std::vector<RowInputs> first(rows.begin(), rows.begin() + 100);
  w.build(first);
  EXPECT_EQ(w.row_builds, 300);
  EXPECT_EQ(w.record.memo_entries.size(), 100u);
  // Each kept region still answers for its own id after the table shrank.
  first[37].title = "changed";
  const Element changed = w.build(first);
  EXPECT_EQ(w.row_builds, 301);
  EXPECT_EQ(changed.children[37].shared_children->at(0).text->text, "changed");
  EXPECT_EQ(changed.children[36].shared_children->at(0).text->text, "row 36");
  w.build(rows);
  EXPECT_EQ(w.row_builds, 301 + 1 + 200);  // row 37 back to its title, and the 200 that went
}

TEST(Memo, OpeningAScopeCountsTheBuildAndEmptiesTheLookupKeepingItsBuckets) {
  CommitRecord record;
  record.build_counter = 41;
  for (int i = 0; i < 64; ++i) record.lookup.emplace("k" + std::to_string(i), i);
  const size_t buckets = record.lookup.bucket_count();
  ASSERT_TRUE(memo_scope_begin(std::move(record), {}));
  MemoScopeResult result = memo_scope_end();
  EXPECT_EQ(result.record.build_counter, 42u);
  EXPECT_TRUE(result.record.lookup.empty());
  EXPECT_EQ(result.record.lookup.bucket_count(), buckets);
  EXPECT_FALSE(result.output_flag);
}

TEST(Memo, ReadsOutsideARegionChangeNothing) {
  record_memo_read(MemoReadKind::keyed_value, "nowhere", {});
  ASSERT_TRUE(memo_scope_begin(CommitRecord{}, {}));
  record_memo_read(MemoReadKind::keyed_value, "no read list", {});
  memo_set_output_flag();
  MemoScopeResult result = memo_scope_end();
  EXPECT_TRUE(result.output.empty());
  EXPECT_TRUE(result.output_flag);
}

TEST(Memo, AnUnwindingBuildLeavesTheStackAsItWas) {
  const size_t depth = memo_scope_depth();
  bool opened = false;
  try {
    opened = memo_scope_begin(CommitRecord{}, {});
    memo("region", 1, []() -> Element { throw std::runtime_error("view failed"); });
  } catch (const std::runtime_error&) {
    memo_scope_abandon(opened);
  }
  EXPECT_EQ(memo_scope_depth(), depth);
}

TEST(Memo, NamedShapesCompareBySizeOnly) {
  MemoRead a{MemoReadKind::named_shape, "s", {{10, 20, 1, 1}, 1}};
  MemoRead b{MemoReadKind::named_shape, "s", {{10, 20, 5, 5}, 2}};
  MemoRead c{MemoReadKind::keyed_value, "s", {{10, 20, 5, 5}, 2}};
  EXPECT_EQ(a, b);
  EXPECT_FALSE(b == c);
}

TEST(MemoDeathTest, EndWithoutScopeStops) {
  EXPECT_DEATH(memo_scope_end(), "oskel: memo scope");
}

// Something a thread tears down after its memo stack, and that still opens a
// scope as it goes, stops the program instead of using freed memory.
struct OpensAScopeWhenDestroyed {
  ~OpensAScopeWhenDestroyed() { memo_scope_begin(CommitRecord{}, {}); }
};

TEST(MemoDeathTest, AScopeOpenedAfterTheThreadToreDownItsStackStops) {
  EXPECT_DEATH(
      {
        std::thread([] {
          // Made before the stack, so destroyed after it.
          thread_local OpensAScopeWhenDestroyed late;
          (void)&late;
          memo_scope_abandon(memo_scope_begin(CommitRecord{}, {}));
        }).join();
      },
      "oskel: memo scope stack used after its thread tore it down");
}

}  // namespace
}  // namespace oskel
