#pragma once
// The text records an element carries: base style, style runs, spans, pills,
// and the normalisation of style runs. The text engine (oskel-text) lays out
// what these records describe; the element model builds them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel/geometry.h"

namespace oskel {

// A key standing for a text's bytes, from whoever made the text and knew it
// without reading the text (a text box, from its model's changes). With
// `before`: the text was the one keyed `before` with bytes [start, start +
// removed) replaced by [start, start + inserted).
struct TextBytesKey {
  uint64_t key = 0;
  std::optional<uint64_t> before;
  uint64_t start = 0, removed = 0, inserted = 0;
  bool operator==(const TextBytesKey&) const = default;
};

// Which family list a text asks for.
enum class FamilyKind : uint8_t {
  Default = 0,          // the window's default family list
  Monospace = 1,        // the window's monospace family list
  Named = 2,            // `name`, then the default list
  SystemMonospace = 3,  // the installed monospace families, then the monospace list
};

struct FamilySelector {
  FamilyKind kind = FamilyKind::Default;
  std::string name;  // only for Named
  bool operator==(const FamilySelector&) const = default;
  bool is_monospace() const {
    return kind == FamilyKind::Monospace || kind == FamilyKind::SystemMonospace;
  }
};

enum class OpticalSizeMode : uint32_t { Auto = 0, None = 1, Fixed = 2 };

// The base style of a text.
struct TextStyle {
  FamilySelector family;
  OpticalSizeMode optical_size_mode = OpticalSizeMode::Auto;
  float optical_size = 0;      // points, with mode Fixed
  std::string variation_text;  // "wght" 500, "opsz" 13
  std::string feature_text;    // "liga" off, "tnum"
  float font_size = 13.0f;     // points
  float weight = 400.0f;
  float line_height = 0;  // points; 0 or less: 1.25 × font_size
  float letter_spacing = 0;
  uint8_t italic = 0;
  bool operator==(const TextStyle&) const = default;
};

// One styled byte range; absent fields fall back to the base style. Runs are
// equal when their present values compare equal as floats (NaN never does).
struct StyleRun {
  std::optional<float> weight;
  std::optional<float> size;
  std::optional<Color> color;
  std::optional<Color> background;
  std::optional<Color> underline;  // (0, 0, 0, 0) stands for the text colour
  uint32_t start = 0, end = 0;
  float background_radius = 0;  // points beyond the glyphs, left and right
  bool monospace = false;
  bool italic = false;
  bool operator==(const StyleRun&) const = default;
};

// How a link looks while the pointer is over it, while it is pressed or
// while it has the keyboard focus; a paint left unset keeps the link's own
// look (a pressed or focused link falls back to its hover paints). Element
// colours (sRGB, straight alpha).
struct LinkStyle {
  std::optional<Color> color = std::nullopt;  // of the link's glyphs
  std::optional<Color> background = std::nullopt;
  std::optional<Color> underline = std::nullopt;
  float underline_thickness = 1;                // points
  std::optional<Color> outline = std::nullopt;  // a one-point ring around each piece of the link
  bool operator==(const LinkStyle&) const = default;
};

// A named span over a byte range; links are named "link" and carry their
// target. A label stands for the link where its text is exported.
struct TextSpan {
  std::string text;
  std::optional<std::string> key;
  std::string_view name;
  uint32_t start = 0, end = 0;
  std::optional<LinkStyle> hover = std::nullopt;
  std::optional<LinkStyle> pressed = std::nullopt;
  std::optional<LinkStyle> focus = std::nullopt;
  std::optional<std::string> label = std::nullopt;
  bool operator==(const TextSpan&) const = default;
};

// A named byte range of a text: a place a reveal or a script can name
// without the text being split into elements.
struct TextMark {
  std::optional<std::string> name;  // a mark without a name is never found by name
  uint32_t start = 0, end = 0;
  bool operator==(const TextMark&) const = default;
};

struct StrikeSpan {
  uint32_t start = 0, end = 0;
  std::optional<Color> color;
  bool operator==(const StrikeSpan&) const = default;
};

// A byte range whose run backgrounds are drawn with a border.
struct BorderSpan {
  uint32_t start = 0, end = 0;
  Color color;
  float width = 0;
  bool operator==(const BorderSpan&) const = default;
};

// An inline pill as the text box shows it: what its callbacks gave (the icon
// handle first: non-zero shows an icon), and where it lies in the display text.
struct PillSpan {
  uint64_t handle = 0;
  uint32_t value = 0;
  float measure[4] = {0, 0, 0, 0};
  bool has_color = false;
  Color color;
  uint32_t start = 0, end = 0;
  bool operator==(const PillSpan&) const = default;
};

// A box drawn behind a byte range of the text: filled when the fill's alpha
// is above 0, bordered when `has_border` is set.
struct TextDecoration {
  bool has_border = false;
  Color border_color;
  float border_width = 0;  // points
  Color fill;
  uint32_t start = 0, end = 0;
  float pad_x = 0;  // points
  bool operator==(const TextDecoration&) const = default;
};

// One larger text that several elements each show a grapheme segment of.
// The hash is the maker's, so that equal sources find one shared layout
// without hashing the string on every measure.
struct SharedTextSource {
  std::shared_ptr<const std::string> text;
  uint64_t hash = 0;
  size_t length() const { return text ? text->size() : 0; }
};

// Case transform of a text element.
enum class TextTransform : uint8_t { Upper = 0, Lower = 1, None = 2 };

// The string before a case transform and the map from its character offsets
// to offsets in the shown string, ending with (source length, shown length).
struct TextSource {
  std::string text;
  std::vector<std::pair<uint32_t, uint32_t>> offset_map;
};

// Sorted, non-empty, non-overlapping runs; where runs overlap each optional
// field comes from the last run that sets it (background with its radius) and
// the flags from any of them. An already normal list is copied as it is.
std::vector<StyleRun> normalize_style_runs(const std::vector<StyleRun>& runs);
// The runs with one colour run per pill that has its own text colour, laid
// over them, normalised.
std::vector<StyleRun> style_runs_with_pills(const std::vector<StyleRun>& runs,
                                            const std::vector<PillSpan>& pills);

}  // namespace oskel
