#pragma once
// Turning a text style's texts into engine values: family stacks from family
// lists, variation settings with the optical size, feature lists.

#include <string>
#include <string_view>
#include <vector>

#include "oskel-text/text_layout.h"
#include "oskel/text_records.h"

namespace oskel {

struct FamilyContext {
  std::vector<std::string> system_monospace;  // stands for "ui-monospace"
  std::string fallback_spec;                  // used when only generics remain
};

FamilyList family_stack(std::string_view spec, const FamilyContext& context,
                        const std::vector<std::string>& first,
                        const std::vector<std::string>& second);
std::vector<std::string> named_families(std::string_view spec, const FamilyContext& context);

std::vector<VariationSetting> variation_settings_for_size(const TextStyle& style, float size);
// The list, then each extra setting whose tag the list did not hold.
std::vector<VariationSetting> merge_missing_settings(std::vector<VariationSetting> list,
                                                     const std::vector<VariationSetting>& extra);

struct ParsedFeatures {
  std::vector<FeatureSetting> features;
  bool tracking_on = true;
  bool removed_trak = false;
};
// Feature text: none/"on" → 1, "off" → 0, a number below 65536; "trak" is
// taken out as the tracking switch.
ParsedFeatures parse_features(std::string_view feature_text);
// The feature list with "liga", "clig", "calt" and "dlig" turned off.
std::vector<FeatureSetting> monospace_features(const std::vector<FeatureSetting>& features);

}  // namespace oskel
