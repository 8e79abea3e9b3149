/*
 * Renders findings and recordings as text and writes the files that go with a gate run.
 * write_gate_report puts out one padded line per finding, in the order given. motion_gate_report
 * looks at two environment variables whose values start with a scope and a bar; one that parses
 * and fits the scope adds a frame-by-frame dump or a PNG sheet beside the report, and one that
 * does not is passed over without an error. The dump goes through nodes by path and samples by
 * frame, and sample_line formats each sample with its paint.
 */
#include "oskel-gate/report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/utf8.h"
#include "gate_text.h"
#include "oskel-gate/contact_sheet.h"

namespace oskel {

std::string gate_report_line(const GateFinding& f) {
  return pad_right(f.kind, 16) + " " + pad_right(f.path, 44) + " @" +
         pad_right(std::to_string(f.frame), 4) + " " + f.message + "\n";
}

std::string gate_report_text(const std::vector<GateFinding>& findings) {
  std::string text;
  for (const GateFinding& f : findings) text += gate_report_line(f);
  return text;
}

namespace {

// An alpha of 0.5 gives 127.5 and so 128. NaN has to be caught before the clamp, which would pass
// it on to a cast that is undefined for it.
std::uint8_t unit_byte(float v) {
  const float scaled = std::round(v * 255);  // half away from zero
  if (std::isnan(scaled)) return 0;
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

std::string hex_byte(std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[b >> 4], kDigits[b & 15]};
}

// Drops leading zeros but keeps at least two digits: 0 gives "00", 1 gives "01" and 5 gives "101".
std::string binary_text(std::uint8_t flags) {
  std::string bits;
  for (int bit = 7; bit >= 0; --bit)
    if (!bits.empty() || (flags >> bit) & 1 || bit < 2) bits += ((flags >> bit) & 1) ? '1' : '0';
  return bits;
}

// The nine-character case drops colours whose alpha byte is zero: "#ff000000" is left out of the
// dump and "#ff0000ff" stays.
bool left_out(const std::string& text) {
  return text == "none" || text == "0.0" || (text.size() == 9 && text.ends_with("00"));
}

std::string sample_line(const GateRecording& recording, const GateSample& s,
                        const GatePaint* paint) {
  std::string line = "  " + pad_left(std::to_string(s.frame), 4) + " [";
  line += fixed_text(s.rect[0], 1, 7) + " " + fixed_text(s.rect[1], 1, 7) + " " +
          fixed_text(s.rect[2], 1, 6) + " " + fixed_text(s.rect[3], 1, 6) + "] vis [";
  line += fixed_text(s.visible_rect[0], 1, 6) + " " + fixed_text(s.visible_rect[1], 1, 6) + " " +
          fixed_text(s.visible_rect[2], 1, 6) + " " + fixed_text(s.visible_rect[3], 1, 6) + "]";
  line += " op " + fixed_text(s.opacity, 3) + " sc " + fixed_text(s.scale, 3) + " " +
          binary_text(s.flags);
  // `instant` may be shorter than the recording, and a frame past its end counts as not instant.
  if (s.frame < recording.instant.size() && recording.instant[s.frame]) line += " INSTANT";
  if (paint && paint->present()) {
    for (const std::string_view name : kPaintProperties) {
      const std::string text = paint_property_text(*paint, name);
      if (!left_out(text)) line += " " + std::string(name) + "=" + text;
    }
    line += " z=" + std::to_string(paint->z_order);
    if (paint->intent != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%#x", static_cast<unsigned>(paint->intent));
      line += std::string(" intent=") + hex;
    }
    if (paint->instant) line += " instant";
  }
  return line + "\n";
}

std::pair<std::string_view, std::string_view> split_once(std::string_view text) {
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return {text, {}};
  return {text.substr(0, bar), text.substr(bar + 1)};
}

// The result has at least one field, since empty text yields one empty field; the parsers below
// rely on that when they read field 0. "a||b" gives three fields, the middle one empty.
std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t bar = text.find('|');
    fields.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    text.remove_prefix(bar + 1);
  }
}

// The fields after a matching scope, or nothing.
std::optional<std::vector<std::string_view>> evidence_fields(std::string_view value,
                                                             std::string_view scope) {
  // An empty scope before the first bar fits every scope: "|card" is accepted anywhere,
  // "demo|card" only for the scope "demo". A value with no bar at all is refused.
  if (!kiv::is_valid_utf8(value) || value.find('|') == std::string_view::npos) return std::nullopt;
  const auto [given, rest] = split_once(value);
  if (!given.empty() && given != scope) return std::nullopt;
  return split_fields(rest);
}

kiv::Result<void> write_text_file(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return kiv::fail(kiv::ErrorKind::io, path + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose may overwrite errno, so the error of a short write is kept aside first.
  const int write_error = errno;
  // fclose stands first in the condition so that the file is closed even after a failed write. It
  // can also fail itself, when buffered text cannot be flushed.
  if (std::fclose(file) != 0 || !written)
    return kiv::fail(kiv::ErrorKind::io,
                     path + ": " + std::strerror(written ? errno : write_error));
  return {};
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  // Copied into a string because a later change to the environment may invalidate the pointer from
  // getenv.
  return std::string(value);
}

}  // namespace

std::string colour_text(const Rgba& c) {
  // The three colour channels go through srgb_byte, while alpha is scaled linearly.
  return "#" + hex_byte(srgb_byte(c[0])) + hex_byte(srgb_byte(c[1])) + hex_byte(srgb_byte(c[2])) +
         hex_byte(unit_byte(c[3]));
}

// Tries the colour names first and then the others by hand; a name that matches nothing gives an
// empty string.
std::string paint_property_text(const GatePaint& p, std::string_view name) {
  for (std::size_t i = 0; i < kPaintColourCount; ++i)
    if (name == kPaintProperties[i]) return colour_text(paint_colour(p, paint_property_at(i)));
  if (name == "radius") return fixed_text(p.radius, 1);
  if (name == "border-width") return fixed_text(p.border_width, 1);
  if (name == "blur") return fixed_text(p.blur, 1);
  if (name == "backdrop-blur") return fixed_text(p.backdrop_blur, 1);
  if (name == "shadow-blur") return fixed_text(p.shadow_blur, 1);
  if (name == "effect") {
    if (!p.effect_present) return "none";
    return "[" + fixed_text(p.effect[0], 2) + " " + fixed_text(p.effect[1], 2) + " " +
           fixed_text(p.effect[2], 2) + " " + fixed_text(p.effect[3], 2) + "]";
  }
  if (name == "image") {
    if (p.image_tag != ImageTag::present) return "none";
    return "#" + std::to_string(p.image_id[0]) + "." + std::to_string(p.image_id[1]);
  }
  if (name == "z-order") return std::to_string(p.z_order);
  return "";
}

// The filter is a plain substring of the path, so an empty one takes every node. Frames run from
// `from` up to but not including `to`, and a matching node without samples in that range still
// prints its path.
std::string gate_dump(const GateRecording& recording, std::string_view filter, std::uint64_t from,
                      std::uint64_t to) {
  std::string text;
  for (const GateNode& node : recording.nodes) {
    if (node.path.find(filter) == std::string::npos) continue;
    text += node.path + "\n";
    for (std::size_t i = 0; i < node.samples.size(); ++i) {
      const GateSample& s = node.samples[i];
      if (s.frame < from || s.frame >= to) continue;
      // Samples beyond the end of the paints are printed without paint.
      text += sample_line(recording, s, i < node.paints.size() ? &node.paints[i] : nullptr);
    }
  }
  return text;
}

// Accepts digits after at most one plus sign. Empty text, a lone "+", "++5" and "5 " all give
// nothing.
std::optional<std::uint64_t> gate_number(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap. At 1844674407370955161 a further digit
    // 5 still fits and gives UINT64_MAX, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// "|card|10|20" asks for frames 10 to 19 of paths containing "card". A bound that is no number
// falls back to 0 or UINT64_MAX instead of spoiling the request.
std::optional<DumpRequest> parse_dump_request(std::string_view value, std::string_view scope) {
  const auto fields = evidence_fields(value, scope);
  if (!fields) return std::nullopt;
  DumpRequest request{.filter = std::string((*fields)[0])};
  if (fields->size() > 1) request.from = gate_number((*fields)[1]).value_or(0);
  if (fields->size() > 2) request.to = gate_number((*fields)[2]).value_or(UINT64_MAX);
  return request;
}

// Here the frame comes first, as in "|12|card", and unlike the dump's bounds an unreadable frame
// refuses the whole request.
std::optional<SheetRequest> parse_sheet_request(std::string_view value, std::string_view scope) {
  const auto fields = evidence_fields(value, scope);
  if (!fields) return std::nullopt;
  const auto frame = gate_number((*fields)[0]);
  if (!frame) return std::nullopt;
  return SheetRequest{.frame = *frame,
                      .filter = fields->size() > 1 ? std::string((*fields)[1]) : std::string()};
}

kiv::Result<void> motion_gate_report(std::string_view scope, const GateRecording& recording,
                                     const std::string& report_path) {
  if (const auto value = env_text("MOTION_GATE_DUMP"))
    if (const auto dump = parse_dump_request(*value, scope))
      KIV_TRY(write_text_file(report_path + ".dump",
                              gate_dump(recording, dump->filter, dump->from, dump->to)));
  if (const auto value = env_text("MOTION_GATE_SHEET"))
    if (const auto sheet = parse_sheet_request(*value, scope)) {
      const std::string path = report_path + ".sheet.png";
      const RgbImage image = gate_contact_sheet(recording, sheet->frame, sheet->filter);
      if (auto written = write_rgb_png(path, image); !written)
        return kiv::fail(written.error().kind, path + ": " + written.error().message);
    }
  return {};
}

kiv::Result<void> write_gate_report(const std::string& report_path,
                                    const std::vector<GateFinding>& findings) {
  return write_text_file(report_path, gate_report_text(findings));
}

}  // namespace oskel
