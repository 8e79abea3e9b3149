/*
 * Pins the exact text and files a gate run produces: finding lines, the report file, parsed
 * evidence requests, paint property texts and the recording dump. The early tests call the
 * formatting and parsing functions directly with hand-made values. The last two go through
 * motion_gate_report, which takes its dump and sheet requests from environment variables and
 * writes both files beside the report, so those tests need a temporary folder and scoped
 * variables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "gate_fixture.h"
#include "oskel-gate/report.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using namespace oskel::testing;
using kiv::testkit::ScopedEnv;
using kiv::testkit::TempFolder;

TEST(GateReport, LinesPadKindPathAndFrameWithoutCutting) {
  // The kind fills 16 columns, the path 44 and the frame number 5, each followed by one space.
  // "pop-in" has 6 letters, so 11 spaces come before the path.
  const GateFinding short_one{.path = "list/row", .message = "m", .kind = "pop-in", .frame = 12};
  EXPECT_EQ(gate_report_line(short_one),
            "pop-in           list/row                                     @12   m\n");
  // Every column is at its limit here. "é" is two bytes in UTF-8 but is followed by 43 spaces, so
  // the path is padded by characters and not by bytes.
  const GateFinding long_one{
      .path = "é", .message = "m", .kind = "appear-then-jump", .frame = 12345};
  EXPECT_EQ(gate_report_line(long_one),
            "appear-then-jump é" + std::string(43, ' ') + " @12345 m\n");
}

TEST(GateReport, APassingRunLeavesAnEmptyReport) {
  TempFolder folder;
  const std::string path = (folder.path() / "report.txt").string();
  // Old content shows that a run without findings truncates the file instead of leaving the last
  // report in place.
  kiv::testkit::write_file(path, "stale\n");
  ASSERT_TRUE(write_gate_report(path, {}));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(kiv::testkit::read_file(path), "");
  // The folder "none" does not exist, so opening the file fails, and the error has to carry both
  // the path and the system's reason.
  const auto failed = write_gate_report((folder.path() / "none" / "r.txt").string(), {});
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message, ::testing::HasSubstr("r.txt: No such file"));
}

TEST(GateReport, EvidenceVariablesNeedABarAndAMatchingScope) {
  struct Case {
    std::string value;
    std::optional<std::string> filter;
    std::uint64_t from = 0, to = UINT64_MAX;
  };
  // The text before the first bar must equal the scope, here "", so "x|row" is refused. Range ends
  // that do not parse do not refuse the request: "-5" falls back to 0, while "x" and a number too
  // large for 64 bits fall back to UINT64_MAX.
  for (const Case& c : std::vector<Case>{{"row", std::nullopt},
                                         {"|row", "row"},
                                         {"x|row", std::nullopt},
                                         {"|row|20|20", "row", 20, 20},
                                         {"|row|-5|x", "row", 0, UINT64_MAX},
                                         {"||30|45", "", 30, 45},
                                         {"|row|+7|99999999999999999999", "row", 7, UINT64_MAX}}) {
    const auto request = parse_dump_request(c.value, "");
    ASSERT_EQ(request.has_value(), c.filter.has_value()) << c.value;
    // A refused request has nothing to compare, and reading through the empty optional would be
    // undefined.
    if (!request) continue;
    EXPECT_EQ(request->filter, *c.filter) << c.value;
    EXPECT_EQ(request->from, c.from) << c.value;
    EXPECT_EQ(request->to, c.to) << c.value;
  }
  // Unlike the dump's range, the sheet's frame is mandatory: an empty, signed negative or
  // non-numeric one refuses the whole request.
  for (const std::string value : {"|", "||card", "|abc", "7", "|-7"})
    EXPECT_FALSE(parse_sheet_request(value, "")) << value;
  const auto sheet = parse_sheet_request("|+7|card", "");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->frame, 7u);
  EXPECT_EQ(sheet->filter, "card");
}

TEST(GateReport, PaintTextsFollowTheirTable) {
  GatePaint paint;
  paint.image_tag = ImageTag::none;
  // Fill is linear while the text is sRGB: 0.5 encodes to about 187.5, which rounds to 188, or bc.
  paint.fill = {0.5f, 0, 0, 1};
  EXPECT_EQ(paint_property_text(paint, "fill"), "#bc0000ff");
  paint.fill = {1, 1, 1, 0};
  EXPECT_EQ(paint_property_text(paint, "fill"), "#ffffff00");
  // One decimal, rounded from the float's exact value: 0.05f lies just above 0.05 and gives "0.1",
  // while 2.25 is an exact tie and goes to the even digit, "2.2".
  for (const auto& [radius, text] : std::vector<std::pair<float, std::string>>{
           {0, "0.0"}, {0.04f, "0.0"}, {0.05f, "0.1"}, {2.25f, "2.2"}})
    EXPECT_EQ(paint_property_text((paint.radius = radius, paint), "radius"), text) << radius;
  EXPECT_EQ(paint_property_text(paint, "effect"), "none");
  EXPECT_EQ(paint_property_text(paint, "image"), "none");
  paint.image_tag = ImageTag::present;
  paint.image_id = {3, 9};
  EXPECT_EQ(paint_property_text(paint, "image"), "#3.9");
  EXPECT_EQ(paint_property_text(paint, "unknown"), "");
}

TEST(GateReport, DumpShowsPathsSamplesAndVisiblePaint) {
  GateRecording rec = recording(3);
  const std::uint64_t n = add_node(rec, "root/card");
  add_sample(rec, n, 1, {10, 20.25f, 100, 40}, 0.5f);
  add_sample(rec, n, 2, {10, 20, 100, 40});
  GatePaint& paint = rec.nodes[n].paints[0];
  paint.image_tag = ImageTag::none;
  paint.fill = {0.5f, 0, 0, 1};
  // Alpha 0 makes the border invisible, and the radius below rounds to "0.0", so neither appears
  // in the expected line.
  paint.border = {1, 1, 1, 0};
  paint.radius = 0.04f;
  paint.z_order = 3;
  paint.intent = 0x12;
  paint.instant = true;
  // This flag belongs to the recording's frame and prints as "INSTANT"; the paint's own flag above
  // prints in lower case.
  rec.instant[2] = 1;
  add_node(rec, "root/other");
  EXPECT_EQ(gate_dump(rec, "card", 0, UINT64_MAX),
            "root/card\n"
            "     1 [   10.0    20.2  100.0   40.0] vis [  10.0   20.2  100.0   40.0] op 0.500 sc "
            "1.000 10000000 fill=#bc0000ff z=3 intent=0x12 instant\n"
            "     2 [   10.0    20.0  100.0   40.0] vis [  10.0   20.0  100.0   40.0] op 1.000 sc "
            "1.000 10000000 INSTANT\n");
  // No sample lies in frames 20 to 20, yet the path of each matching node is still listed.
  EXPECT_EQ(gate_dump(rec, "", 20, 20), "root/card\nroot/other\n");
}

TEST(GateReport, EvidenceFilesAreNamedAfterTheReport) {
  TempFolder folder;
  const std::string report = (folder.path() / "gate.txt").string();
  GateRecording rec = recording(3);
  resting_node(rec, "root/card", 0, 3, {0, 0, 40, 40});
  {
    // The scope passed below is "", so "x" does not match and no dump may appear, while the sheet
    // request does match.
    ScopedEnv dump("MOTION_GATE_DUMP", "x|card");
    ScopedEnv sheet("MOTION_GATE_SHEET", "|1|card");
    ASSERT_TRUE(motion_gate_report("", rec, report));
  }
  EXPECT_FALSE(std::filesystem::exists(report + ".dump"));
  EXPECT_TRUE(std::filesystem::exists(report + ".sheet.png"));
  {
    ScopedEnv dump("MOTION_GATE_DUMP", "|card");
    ScopedEnv sheet("MOTION_GATE_SHEET", nullptr);
    ASSERT_TRUE(motion_gate_report("", rec, report));
  }
  EXPECT_TRUE(kiv::testkit::read_file(report + ".dump").starts_with("root/card\n     0 ["));
}

TEST(GateReport, ASheetWithNoFrameIsAFailedWriteNotAnEmptyImage) {
  TempFolder folder;
  const std::string report = (folder.path() / "gate.txt").string();
  GateRecording rec = recording(3);
  ScopedEnv dump("MOTION_GATE_DUMP", nullptr);
  // Frame 10 lies beyond the short recording. The dump variable is unset, so the failure can only
  // come from the sheet.
  ScopedEnv sheet("MOTION_GATE_SHEET", "|10");
  const auto written = motion_gate_report("", rec, report);
  ASSERT_FALSE(written);
  EXPECT_THAT(written.error().message, ::testing::StartsWith(report + ".sheet.png: "));
  EXPECT_FALSE(std::filesystem::exists(report + ".sheet.png"));
}

}  // namespace
}  // namespace oskel
