// Equality of styles and shared records for memo reuse.

#include "oskel-layout/record_equality.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace oskel {
namespace {

// A record shaped like the element's first shared record: seven floats, two
// flag bytes, one more float and a byte string.
struct Sample {
  float values[7] = {};
  std::uint8_t flags[2] = {};
  float extra = 0;
  std::string bytes;
  std::vector<std::array<float, 5>> entries;
};

bool sample_fields_equal(const Sample& a, const Sample& b) {
  return ieee_equal<float>(a.values, b.values) && a.flags[0] == b.flags[0] &&
         a.flags[1] == b.flags[1] && a.extra == b.extra && bytes_equal(a.bytes, b.bytes) &&
         list_equal(a.entries, b.entries, [](const auto& x, const auto& y) {
           return ieee_equal<float>(x, y);
         });
}

bool same(const std::shared_ptr<Sample>& a, const std::shared_ptr<Sample>& b) {
  return shared_record_equal(a, b, sample_fields_equal);
}

TEST(RecordEquality, AbsenceAndFieldsDecide) {
  std::shared_ptr<Sample> none;
  auto a = std::make_shared<Sample>();
  auto b = std::make_shared<Sample>();
  EXPECT_TRUE(same(none, none));
  EXPECT_FALSE(same(a, none));
  EXPECT_FALSE(same(none, b));
  EXPECT_TRUE(same(a, b));
  b->bytes = "x";
  EXPECT_FALSE(same(a, b));
  b->bytes.clear();
  b->entries.push_back({});
  EXPECT_FALSE(same(a, b));
  a->entries.push_back({});
  EXPECT_TRUE(same(a, b));
  // IEEE: NaN is unequal even to the very same record.
  a->values[3] = std::nanf("");
  EXPECT_FALSE(same(a, a));
  // and -0 equals +0
  b->values[3] = -0.0f;
  a->values[3] = 0.0f;
  EXPECT_TRUE(same(a, b));
}

TEST(RecordEquality, OptionalKindsIgnoreTheValueWhenAbsent) {
  EXPECT_TRUE(optional_kind_equal(0xFF, 1, 0xFF, 2));
  EXPECT_FALSE(optional_kind_equal(1, 1, 1, 2));
  EXPECT_FALSE(optional_kind_equal(1, 1, 0xFF, 1));
}

TEST(RecordEquality, StylesCompareByteForByteOrByMeaning) {
  LayoutStyle a, b;
  EXPECT_TRUE(element_style_equal(a, b));
  b.width = std::nanf("");
  LayoutStyle c = b;
  EXPECT_TRUE(element_style_equal(b, c));  // compact records compare bytes
  layout_style_set(c, [](ExpandedStyle& e) { e.margin.left = kiv::flex::Length::pt(1); });
  EXPECT_FALSE(element_style_equal(a, c));
  layout_style_set(a, [](ExpandedStyle& e) { e.margin.left = kiv::flex::Length::pt(1); });
  a.expanded->size.width = c.expanded->size.width = kiv::flex::Length::pt(5);
  EXPECT_TRUE(element_style_equal(a, c));
}

}  // namespace
}  // namespace oskel
