#pragma once
// TextSystem: the state through which all text of one window is shaped, laid
// out and cached: the font collection with the built-in faces and the
// fallbacks found at creation, the window's default family lists, and the
// caches of layouts, tracking curves and hidden axes. UI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "oskel-text/font_tables.h"
#include "oskel-text/glyph_atlas.h"
#include "oskel-text/glyph_cache.h"
#include "oskel-text/glyph_scaler.h"
#include "oskel-text/prepared_runs.h"
#include "oskel-text/span_styles.h"
#include "oskel-text/text_layout.h"
#include "oskel/rc.h"
#include "oskel/text_records.h"

namespace oskel {

using TextLayout = Rc<Layout>;
struct PieceJoin;

struct LayoutCacheEntry {
  TextLayout layout;
  uint64_t shaping_key = 0;
  uint32_t stamp = 0;
  uint32_t cost = 0;
  // The span styles it was shaped from: a lookup by key reuses it only for
  // the same ones.
  std::vector<SpanStyle> span_styles;
  // A layout joined from pieces: how it was joined, so that an edit of the
  // text re-lays-out only the pieces it touches.
  std::shared_ptr<const PieceJoin> join;
};

// A font asked for by (selector, italic, weight); weights compare by bits.
struct FontQueryKey {
  FamilySelector selector;
  uint8_t italic = 0;
  uint32_t weight_bits = 0;
  bool operator==(const FontQueryKey&) const = default;
};

struct FontQueryKeyHash {
  size_t operator()(const FontQueryKey& k) const;
};

// One text shaped as a single line, with its grapheme boundaries as
// segments that elements lay out, measure and paint one by one.
struct SharedSourceLayout {
  struct Segment {
    uint32_t start = 0;        // byte offset of a boundary
    float x = 0;               // its pen position, 1/64 px
    uint32_t first_glyph = 0;  // first glyph record at or after it
  };
  struct Run {
    std::vector<int16_t> coords;
    uint64_t coords_hash = 0;
    std::shared_ptr<const FontBlob> blob;
    const FontFace* face = nullptr;
    uint32_t font_index = 0;
    float font_size = 0;
    uint16_t brush = 0;
    uint8_t slant = 0;  // 12 when the run is slanted synthetically
  };
  struct GlyphRecord {
    uint32_t id = 0;
    float x = 0, y = 0;
    uint32_t run = 0;
  };
  std::vector<Segment> segments;
  std::vector<Run> glyph_runs;
  std::vector<GlyphRecord> glyphs;
  TextLayout layout;
  // The segments as the lines of a glyph table, each named by its start
  // byte, so that a segment's element draws its glyphs and no others.
  LineGlyphTable line_glyphs;
};

struct SharedSourceEntry {
  Rc<SharedSourceLayout> layout;
  uint32_t stamp = 0;
  uint32_t cost = 0;
};

using FontFileKey = std::pair<uint64_t, uint32_t>;
struct FontFileKeyHash {
  size_t operator()(const FontFileKey& k) const noexcept {
    return std::hash<uint64_t>{}(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
  }
};

struct TextSystem {
  TextSystem() = default;
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  LayoutContext layout_context;
  FontContext font_context;

  // The default family lists: the pair last applied, which a change is
  // compared with, is also the pair names are resolved from.
  std::string default_family_list;
  std::string monospace_family_list;
  std::vector<std::string> symbol_families;
  std::optional<std::string> emoji_family;
  std::optional<std::vector<std::string>> maths_symbol_families;
  uint64_t registered_scripts = 0;
  std::optional<std::vector<std::string>> system_monospace_names;
  std::map<std::string, std::vector<uint32_t>> font_files;
  uint64_t defaults_generation = 0;
  bool mentions_ui_monospace = false;

  std::unordered_map<FontQueryKey, SharedHiddenAxes, FontQueryKeyHash> hidden_axes_cache;
  std::unordered_map<FontQueryKey, std::optional<Rc<TrackingCurve>>, FontQueryKeyHash>
      tracking_cache;
  // Per (font data identity, index in its file); absent when the font has no
  // usable tracking, so each file is parsed once.
  std::unordered_map<FontFileKey, std::optional<Rc<TrackingCurve>>, FontFileKeyHash>
      tracking_curves;

  std::unordered_map<uint64_t, LayoutCacheEntry> layout_cache;
  std::unordered_map<uint64_t, uint64_t> layout_aliases;
  // For each set of inputs a text is joined from pieces with (style, scale,
  // width, alignment, mode), the layout key of the text joined last.
  std::unordered_map<uint64_t, uint64_t> last_joined;
  std::unordered_map<uint64_t, SharedSourceEntry> shared_source_cache;
  // Where a lookup lists the span styles it compares with a cached entry's,
  // kept for its buffer.
  std::vector<SpanStyle> span_styles_scratch;
  uint32_t generation = 0;
  uint32_t layout_builds = 0;
  uint32_t layout_rebreaks = 0;

  // Glyph drawing: the atlas (with the glyph and icon maps), colour glyphs,
  // hinting metrics per font instance and prepared runs per layout.
  GlyphAtlas glyph_atlas;
  ColorGlyphCache color_glyphs;
  std::unordered_map<FontInstanceKey, HintMetrics, FontInstanceKeyHash> hint_metrics;
  PreparedRunCache prepared_runs;
  GlyphScaler glyph_scaler;
  // Scratch of the uncached layout walk, kept for its buffers.
  std::vector<TextOffsetPair> glyph_offsets;
  std::vector<int16_t> glyph_coords;
  // Outline steps: stem darkening off, hinting and flattening on.
  bool stem_darkening = false;
  bool vertical_hinting = true;
  bool flatten_curves = true;
  // Set by the paint around a text node: its fractional device-pixel offset
  // and one luminance level (0 ... 4) per style.
  std::array<float, 2> paint_offset{};
  std::vector<uint8_t> luminance_levels;
};

// Font data the caller supplies; empty means the built-in Inter. The bytes
// are registered without copying and must outlive the text system.
using FontDataList = std::vector<std::span<const uint8_t>>;

std::unique_ptr<TextSystem> text_system_new(const FontDataList& font_data,
                                            const std::string& default_list,
                                            const std::string& monospace_list);
std::unique_ptr<TextSystem> text_system_for_thread(const FontDataList& font_data,
                                                   const std::string& default_list,
                                                   const std::string& monospace_list);

// The calling thread's default family lists.
void set_text_defaults(const std::string& default_list, const std::string& monospace_list);
bool sync_text_defaults(TextSystem& ts);
bool text_defaults_changed(const TextSystem& ts);
bool set_default_families(TextSystem& ts, const std::string& default_list,
                          const std::string& monospace_list);

// Process-wide font configuration.
struct SharedFontState {
  bool set = false;
  std::vector<std::vector<uint8_t>> font_data;
  std::string default_list, monospace_list;
  uint64_t generation = 0, data_generation = 0;
};
void update_font_config(const FontDataList& font_data, const std::string& default_list,
                        const std::string& monospace_list, SharedFontState& record);
void update_font_config_texts(const std::string& default_list, const std::string& monospace_list,
                              SharedFontState& record);

// The font configuration the calling thread sees: its own copy while it
// holds one, else the process-wide record.
SharedFontState font_config();

// While it lives, the calling thread holds its own copy of the font
// configuration, taken from what the thread saw before: text systems made on
// the thread update the copy and leave the process-wide record alone.
class ThreadFontState {
 public:
  ThreadFontState();
  ~ThreadFontState();
  ThreadFontState(const ThreadFontState&) = delete;
  ThreadFontState& operator=(const ThreadFontState&) = delete;

 private:
  std::optional<SharedFontState> m_outer;  // the copy the thread held before, if any
};

std::vector<std::string> family_names_for(TextSystem& ts, const FamilySelector& selector);
const std::vector<std::string>& compute_system_monospace_names(TextSystem& ts);
bool names_ui_monospace(std::string_view list);

// Registers up to `limit` of the paths, each at most once per text system;
// returns the family ids they added, in order, without duplicates.
std::vector<uint32_t> register_font_files(TextSystem& ts, const std::vector<std::string>& paths,
                                          size_t limit);
std::vector<std::string> find_symbol_families(TextSystem& ts,
                                              const std::vector<std::string_view>& fragments,
                                              const std::vector<std::string_view>& names);

// Font query and its two caches.
std::optional<FontMatch> query_font(TextSystem& ts, const FamilySelector& selector, uint8_t italic,
                                    float weight);
SharedHiddenAxes hidden_axes_for(TextSystem& ts, const FamilySelector& selector, uint8_t italic,
                                 float weight);
std::optional<Rc<TrackingCurve>> tracking_curve_for(TextSystem& ts, const FamilySelector& selector,
                                                    uint8_t italic, float weight);
std::optional<Rc<TrackingCurve>> font_tracking_curve(TextSystem& ts, const FontFace& face);

}  // namespace oskel
