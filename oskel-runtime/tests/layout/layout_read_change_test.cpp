// When a layout read's fresh answer makes its view build again: a move or
// resize of more than half a point, or an answer that came or went; a read
// with its own comparer lets that decide between two answers.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/view_context.h"

namespace oskel {
namespace {

struct AlwaysSame final : ReadComparer {
  bool same(const ReadRect&, const ReadRect&) const override { return true; }
};

LayoutAnswer known(float x, float y, float w, float h) {
  return {true, {x, y, w, h}, {}};
}

TEST(LayoutReadChange, MoreThanHalfAPointOrAnAnswerComingOrGoingIsAChange) {
  KeyedEntry plain;
  plain.key = "box";
  KeyedEntry compared = plain;
  compared.kind = ReadKind::compared;
  compared.comparer_table = std::make_shared<AlwaysSame>();
  const KeyedEntry sized = typed_read_entry<SizeComparer>("box", {});
  const LayoutAnswer absent;
  struct Case {
    const char* what;
    LayoutAnswer old, fresh;
    bool plain_changed, compared_changed, sized_changed;
  };
  const Case cases[] = {
      {"width by exactly half a point", known(0, 0, 10, 10), known(0, 0, 10.5f, 10), false, false,
       true},
      {"width by 0.51", known(0, 0, 10, 10), known(0, 0, 10.51f, 10), true, false, true},
      {"x by 0.51", known(0, 0, 10, 10), known(-0.51f, 0, 10, 10), true, false, false},
      {"height by 0.51", known(0, 0, 10, 10), known(0, 0, 10, 9.49f), true, false, true},
      {"both absent", absent, absent, false, false, false},
      {"an answer that came", absent, known(0, 0, 10, 10), true, true, true},
      {"an answer that went", known(0, 0, 10, 10), absent, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_read_changed(plain, c.old, c.fresh), c.plain_changed) << c.what;
    EXPECT_EQ(layout_read_changed(compared, c.old, c.fresh), c.compared_changed) << c.what;
    EXPECT_EQ(layout_read_changed(sized, c.old, c.fresh), c.sized_changed) << c.what;
  }
}

}  // namespace
}  // namespace oskel
