#pragma once
// What the gate writes: one report line per finding (an empty report means
// the run passed), the text dump of element histories and the contact sheet
// asked for through MOTION_GATE_DUMP and MOTION_GATE_SHEET.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "oskel-gate/recording.h"

namespace oskel {

struct GateFinding {
  std::string path;  // short form of the element path
  std::string message;
  std::string_view kind;  // "pop-in", "flash", "stop-start", …
  std::uint64_t frame = 0;
};

// "{:<16} {:<44} @{:<4} {}\n", widths in characters.
std::string gate_report_line(const GateFinding& finding);
std::string gate_report_text(const std::vector<GateFinding>& findings);

// The paint property table, in dump and swatch order.
inline constexpr std::array<std::string_view, kPaintPropertyCount> kPaintProperties = {
    "fill",         "border", "text-color",    "shadow",      "gradient", "outline", "radius",
    "border-width", "blur",   "backdrop-blur", "shadow-blur", "effect",   "image"};
std::string paint_property_text(const GatePaint& paint, std::string_view name);
// "#rrggbbaa" of a linear colour.
std::string colour_text(const Rgba& linear);

std::string gate_dump(const GateRecording& recording, std::string_view filter, std::uint64_t from,
                      std::uint64_t to);

// An evidence field as a number: optional "+", then digits, within u64.
std::optional<std::uint64_t> gate_number(std::string_view field);

struct DumpRequest {
  std::string filter;
  std::uint64_t from = 0, to = UINT64_MAX;
};
struct SheetRequest {
  std::uint64_t frame = 0;
  std::string filter;
};
// The requests a variable's value makes for the given scope, if any.
std::optional<DumpRequest> parse_dump_request(std::string_view value, std::string_view scope);
std::optional<SheetRequest> parse_sheet_request(std::string_view value, std::string_view scope);

// Writes the dump and the sheet the evidence variables ask for, beside the
// report. A failed write (a sheet with no frame included) is an error
// naming the file.
kiv::Result<void> motion_gate_report(std::string_view scope, const GateRecording& recording,
                                     const std::string& report_path);

// Writes the report file: the lines of `findings`, or nothing at all.
kiv::Result<void> write_gate_report(const std::string& report_path,
                                    const std::vector<GateFinding>& findings);

}  // namespace oskel
