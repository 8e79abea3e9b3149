/*
 * Checks how element paths are shortened into report names: first the cutting and masking of one
 * path, then the segment walk by itself, then the names a table builds and shares for controls and
 * rebuilt elements.
 */
#include "oskel-tooling/report_names.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

std::string name(std::string_view path, std::size_t keep) {
  std::string out;
  report_path_name(path, keep, out);
  return out;
}

TEST(ReportNames, ShortStableNamesOfPaths) {
  // keep counts segments from the end, so 3 cuts /a/b/c/d/e to c/d/e. A run of digits becomes one
  // *, as in item42 to item*, but the long hex segment becomes a single *. The forty-letter
  // segment is cut to 32.
  const struct {
    std::string_view path;
    std::size_t keep;
    std::string_view name;
  } cases[] = {
      {"/list/#3/row/item42", 3, "list/row/item*"},
      {"/a/b/c/d/e", 3, "c/d/e"},
      {"/a/b/c/d/e", 4, "b/c/d/e"},
      {"/id/3fa85f6457174562", 1, "*"},
      {"/a1b2", 1, "a*b*"},
      {"/ab12", 1, "ab*"},
      {"/x-1.5", 1, "x-*.*"},
      {"/two words", 1, "~"},
      {"/éab", 1, "_ab"},
      {"/abcdefghijklmnopqrstuvwxyzabcdefghijklmn", 1, "abcdefghijklmnopqrstuvwxyzabcdef"},
      {"/#1/#2", 3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(name(c.path, c.keep), c.name) << c.path;
}

TEST(ReportNames, SegmentsSkipEmptyAndIndexSegments) {
  std::string_view rest = "/list/#3//row/";
  EXPECT_EQ(path_segments_next(rest), "list");
  EXPECT_EQ(path_segments_next(rest), "row");
  EXPECT_EQ(path_segments_next(rest), std::nullopt);
  rest = "#0/a/#1/b/c";
  // The index counts from zero over real segments: a is 0 and b is 1, as #0 and #1 are skipped.
  // The call also moves rest past b, so the next one gives c.
  EXPECT_EQ(path_segments_nth(rest, 1), "b");
  EXPECT_EQ(path_segments_next(rest), "c");
  rest = "a/b";
  EXPECT_EQ(path_segments_nth(rest, 2), std::nullopt);
}

TEST(ReportNames, ControlAndRebuiltNamesAreInterned) {
  ReportNameTable table;
  EXPECT_EQ(*control_report_name(table, std::nullopt, std::nullopt).text, "root");
  EXPECT_EQ(*control_report_name(table, std::nullopt, "/app/dialog").text, "root+modal:dialog");
  EXPECT_EQ(*control_report_name(table, "/#1", "/#2/#3").text, "root+modal:*");
  const ReportName a = control_report_name(table, "/list/#3/row/item42", std::nullopt);
  const ReportName b = control_report_name(table, "/list/#9/row/item7", std::nullopt);
  EXPECT_EQ(*a.text, "list/row/item*");
  EXPECT_EQ(a.text, b.text);  // one shared name
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(*rebuilt_report_name(table, "/a/b/c/d/e").text, "b/c/d/e");
  EXPECT_EQ(*rebuilt_report_name(table, "/#0").text, "");
}

}  // namespace
}  // namespace oskel
