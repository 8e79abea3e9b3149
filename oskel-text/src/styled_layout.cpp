/*
 * Builds a Layout from text, a base style and the overrides on parts of it. Whole-text defaults go
 * into a RangedBuilder first, then the properties of each style run, then fallback fonts, spacing
 * ranges and the boxes at pill edges. The builder makes the layout, and its lines are broken last.
 * Ranges are cut to the text length before they are pushed.
 */
#include "oskel-text/styled_layout.h"

#include <cmath>

#include "oskel-motion/stop.h"
#include "oskel-text/sfnt.h"
#include "oskel-text/style_settings.h"

namespace oskel {

namespace {

using K = RangedBuilder::Kind;

const std::vector<HiddenAxisSetting>& settings_of(const SharedHiddenAxes& axes) {
  // A static empty list lets this return a reference even when there are no axes.
  static const std::vector<HiddenAxisSetting> none;
  return axes ? *axes : none;
}

std::vector<VariationSetting> as_variations(const std::vector<HiddenAxisSetting>& axes) {
  std::vector<VariationSetting> out;
  for (const HiddenAxisSetting& a : axes) out.push_back({a.tag, a.value});
  return out;
}

// Compared by value, not by list: a value that is not a number differs even
// from itself.
bool same_settings(const std::vector<HiddenAxisSetting>& a,
                   const std::vector<HiddenAxisSetting>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].tag != b[k].tag || !(a[k].value == b[k].value)) return false;
  return true;
}

bool nonzero(float v) {
  return !(v == 0);
}  // NaN counts as not 0

}  // namespace

Layout build_styled_layout(const StyledLayoutInput& in, LayoutContext& lcx, FontContext& fcx,
                           const std::vector<SpacingRange>& letter_spacing,
                           const std::vector<SpacingRange>& word_spacing) {
  // Both lists are indexed by run number below, so their lengths are checked before anything is
  // built.
  if (in.run_tracking.size() != in.runs.size() || in.run_hidden_axes.size() != in.runs.size())
    misuse_stop("style-run builder: one tracking and axes entry per run");
  for (const FallbackRange& f : in.fallback_ranges)
    if (f.slot >= in.fallback_stacks.size()) misuse_stop("style-run builder: fallback slot past 3");
  const TextStyle& style = in.style;
  RangedBuilder b(in.text, in.scale);
  b.push_default(RangedBuilder::families(in.families));
  b.push_default(RangedBuilder::value(K::Size, style.font_size));
  b.push_default(RangedBuilder::value(K::Weight, style.weight));
  if (style.italic) b.push_default(RangedBuilder::value(K::Italic, 1));

  // Set when spacing that is not zero applies anywhere: to the whole text, to a run that differs,
  // or to a letter spacing range.
  bool spacing = nonzero(in.letter_spacing);
  for (const RunTracking& t : in.run_tracking) spacing |= t.differs == 1 && nonzero(t.value);
  for (const SpacingRange& r : letter_spacing) spacing |= nonzero(r.value);
  if (in.monospace_base) {
    b.push_default(RangedBuilder::features(in.monospace_features));
  } else if (spacing && style.letter_spacing == 0) {
    // These two go in front, so the caller's own liga or clig entries come later in the list. This
    // branch applies when spacing is present but the style's own letter spacing is 0.
    std::vector<FeatureSetting> f{{font_tag("liga"), 1}, {font_tag("clig"), 1}};
    f.insert(f.end(), in.features.begin(), in.features.end());
    b.push_default(RangedBuilder::features(std::move(f)));
  } else if (in.use_feature_list) {
    b.push_default(RangedBuilder::features(in.features));
  } else if (!style.feature_text.empty()) {
    b.push_default(RangedBuilder::features(parse_features(style.feature_text).features));
  }
  const std::vector<HiddenAxisSetting>& base_axes = settings_of(in.hidden_axes);
  // Hidden axes fill in only tags that the style's settings, including opsz, have not set.
  std::vector<VariationSetting> base_vars = merge_missing_settings(
      variation_settings_for_size(style, style.font_size), as_variations(base_axes));
  if (!base_vars.empty()) b.push_default(RangedBuilder::variations(base_vars));
  // Without a positive line height the default is 1.25 times the font size, so size 16 gives 20.
  float line_height = style.line_height > 0 ? style.line_height : 1.25f * style.font_size;
  b.push_default(RangedBuilder::value(K::LineHeightAbsolute, line_height));
  if (in.layout_mode != 0) b.push_default(RangedBuilder::value(K::OverflowAnywhere, 1));
  if (nonzero(in.letter_spacing))
    b.push_default(RangedBuilder::value(K::LetterSpacing, in.letter_spacing));

  uint32_t len = uint32_t(in.text.size());
  // Run i gets brush i + 1, so the first run has 1, and the 65536th wraps to 0. The brush later
  // serves as the glyphs' style index.
  for (size_t i = 0; i < in.runs.size(); ++i) {
    const StyleRun& r = in.runs[i];
    uint32_t a = std::min(r.start, len), e = std::min(r.end, len);
    // Skips empty and reversed runs as well as those past the text: with length 10, a run from 12
    // to 15 has e = 10, which is not above 12.
    if (!(e > r.start)) continue;
    // The brush is 16 bits: wrap in integers, never convert an out-of-range
    // float.
    b.push(RangedBuilder::value(K::Brush, float(uint16_t(i + 1))), a, e);
    if (r.monospace) {
      b.push(RangedBuilder::families(in.monospace_families), a, e);
      b.push(RangedBuilder::features(in.monospace_features), a, e);
    }
    if (r.weight) b.push(RangedBuilder::value(K::Weight, *r.weight), a, e);
    if (r.italic) b.push(RangedBuilder::value(K::Italic, 1), a, e);
    if (r.size) {
      b.push(RangedBuilder::value(K::Size, *r.size), a, e);
      // A resized run takes the base ratio instead of the absolute height: 20 over size 16 is
      // 1.25.
      b.push(RangedBuilder::value(K::LineHeightRelative, line_height / style.font_size), a, e);
    }
    const std::vector<HiddenAxisSetting>& axes = settings_of(in.run_hidden_axes[i]);
    // Variations are pushed again only if they may differ from the base: a new size changes an
    // automatic opsz, or the run has other axes. The list is rebuilt in full, so the style's own
    // settings are in it too.
    if ((r.size && style.optical_size_mode == OpticalSizeMode::Auto) ||
        !same_settings(axes, base_axes)) {
      float size = r.size.value_or(style.font_size);
      b.push(RangedBuilder::variations(merge_missing_settings(
                 variation_settings_for_size(style, size), as_variations(axes))),
             a, e);
    }
    if (in.run_tracking[i].differs == 1)
      b.push(RangedBuilder::value(K::LetterSpacing, in.run_tracking[i].value), a, e);
  }
  for (const FallbackRange& f : in.fallback_ranges) {
    // An unset stack is pushed as an empty family list.
    b.push(RangedBuilder::families(in.fallback_stacks[f.slot].value_or(FamilyList{})),
           uint32_t(std::min<uint64_t>(f.start, len)), uint32_t(std::min<uint64_t>(f.end, len)));
  }
  // The limit is applied in 64 bits before narrowing, so a huge offset becomes len instead of
  // wrapping to a small one.
  auto clamp = [&](uint64_t v) { return uint32_t(std::min<uint64_t>(v, len)); };
  for (const SpacingRange& r : letter_spacing)
    b.push(RangedBuilder::value(K::LetterSpacing, r.value), clamp(r.start), clamp(r.end));
  for (const SpacingRange& r : word_spacing)
    b.push(RangedBuilder::value(K::WordSpacing, r.value), clamp(r.start), clamp(r.end));
  for (const PillExtent& p : in.pills) {
    // Each pill yields two boxes with neighbouring ids: pill 3 uses 6 for its start and 7 for its
    // end, both with kPillBoxBit set. Evenness thus tells the edges apart.
    b.push_inline_box({(2 * p.id) | kPillBoxBit, clamp(p.start), float(p.lead), 0, true});
    b.push_inline_box({(2 * p.id + 1) | kPillBoxBit, clamp(p.end), float(p.trail), 0, true});
  }
  Layout layout = b.build(lcx, fcx);
  break_layout_lines(in.line_break, layout);
  return layout;
}

}  // namespace oskel
