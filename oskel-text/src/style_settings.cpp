/*
 * Turns a style's text settings into the lists that layout uses: font families, variation axes and
 * OpenType features. Each function starts from the entries of parse_settings or parse_family_list,
 * then applies the rules on precedence and defaults. Values that do not parse are dropped and the
 * rest is kept.
 */
#include "oskel-text/style_settings.h"

#include <charconv>
#include <cmath>

#include "oskel-text/sfnt.h"

namespace oskel {

namespace {

// A ui-monospace entry is replaced on the spot by the system's monospace names. If that leaves no
// named family at all, the fallback list is appended as parsed, so a ui-monospace inside it stays
// a generic.
std::vector<FamilyEntry> stack_steps(std::string_view spec, const FamilyContext& context) {
  std::vector<FamilyEntry> out;
  bool ui_monospace = false;
  for (FamilyEntry& e : parse_family_list(spec)) {
    if (e.generic == GenericFamily::UiMonospace) {
      ui_monospace = true;
      for (const std::string& n : context.system_monospace) out.push_back(FamilyEntry::named(n));
      continue;
    }
    out.push_back(std::move(e));
  }
  bool any_named = false;
  for (const FamilyEntry& e : out) any_named |= !e.generic;
  if (ui_monospace && !any_named)
    for (FamilyEntry& e : parse_family_list(context.fallback_spec)) out.push_back(std::move(e));
  return out;
}

std::optional<float> parse_float(std::string_view s) {
  float v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12px" is refused rather than read as 12.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// The spec's own families come first, then the two lists in order. Duplicates are not removed.
FamilyList family_stack(std::string_view spec, const FamilyContext& context,
                        const std::vector<std::string>& first,
                        const std::vector<std::string>& second) {
  FamilyList out = stack_steps(spec, context);
  for (const std::string& n : first) out.push_back(FamilyEntry::named(n));
  for (const std::string& n : second) out.push_back(FamilyEntry::named(n));
  return out;
}

std::vector<std::string> named_families(std::string_view spec, const FamilyContext& context) {
  std::vector<std::string> out;
  for (FamilyEntry& e : stack_steps(spec, context))
    if (!e.generic) out.push_back(std::move(e.name));
  return out;
}

std::vector<VariationSetting> variation_settings_for_size(const TextStyle& style, float size) {
  std::vector<VariationSetting> out;
  for (const SettingEntry& e : parse_settings(style.variation_text)) {
    if (!e.value || e.value->empty()) continue;
    if (auto v = parse_float(*e.value)) out.push_back({e.tag, *v});
  }
  std::optional<float> opsz;
  if (style.optical_size_mode == OpticalSizeMode::Auto) opsz = size;
  if (style.optical_size_mode == OpticalSizeMode::Fixed) opsz = style.optical_size;
  bool has = false;
  for (const VariationSetting& v : out) has |= v.tag == font_tag("opsz");
  // An opsz written in the settings text wins over the automatic or fixed size. A size that is
  // zero, negative or not finite adds no axis.
  if (opsz && !has && *opsz > 0 && std::isfinite(*opsz)) out.push_back({font_tag("opsz"), *opsz});
  return out;
}

std::vector<VariationSetting> merge_missing_settings(std::vector<VariationSetting> list,
                                                     const std::vector<VariationSetting>& extra) {
  // The length is fixed before anything is added, so extras are checked against the original list
  // and not against each other. Entries already in the list win.
  size_t held = list.size();
  for (const VariationSetting& e : extra) {
    bool present = false;
    for (size_t i = 0; i < held; ++i) present |= list[i].tag == e.tag;
    if (!present) list.push_back(e);
  }
  return list;
}

// A bare tag means 1, and on and off mean 1 and 0. A trak entry never reaches the feature list: it
// sets tracking_on instead, and the last one decides.
ParsedFeatures parse_features(std::string_view text) {
  ParsedFeatures out;
  std::vector<FeatureSetting> all;
  for (const SettingEntry& e : parse_settings(text)) {
    uint32_t value = 1;
    if (e.value) {
      if (*e.value == "on") {
        value = 1;
      } else if (*e.value == "off") {
        value = 0;
      } else {
        auto [p, ec] = std::from_chars(e.value->data(), e.value->data() + e.value->size(), value);
        // Values must fit the 16-bit field: 65535 is kept, while 65536, "2x" or a negative number
        // drops the setting.
        if (ec != std::errc() || p != e.value->data() + e.value->size() || value >= 65536) continue;
      }
    }
    all.push_back({e.tag, uint16_t(value)});
  }
  for (const FeatureSetting& f : all) {
    if (f.tag == font_tag("trak")) {
      out.tracking_on = f.value != 0;
      out.removed_trak = true;
      continue;
    }
    out.features.push_back(f);
  }
  return out;
}

// The four zero entries go after the given features, and earlier entries with the same tags stay
// in the list.
std::vector<FeatureSetting> monospace_features(const std::vector<FeatureSetting>& features) {
  std::vector<FeatureSetting> out = features;
  for (std::string_view t : {"liga", "clig", "calt", "dlig"}) out.push_back({font_tag(t), 0});
  return out;
}

}  // namespace oskel
