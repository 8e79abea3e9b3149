#pragma once
// The two small syntaxes text styles are written in: settings lists as CSS
// font-feature-settings / font-variation-settings write them ("wght" 500,
// "liga" off) and font-family lists (Inter, "DejaVu Sans", monospace).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

struct SettingEntry {
  uint32_t tag = 0;
  std::optional<std::string> value;  // the value text, when one follows the tag
};

// Well-formed entries in order; malformed ones are skipped.
std::vector<SettingEntry> parse_settings(std::string_view text);

enum class GenericFamily : uint8_t {
  Serif,
  SansSerif,
  Monospace,
  Cursive,
  Fantasy,
  SystemUi,
  UiSerif,
  UiSansSerif,
  UiMonospace,
  UiRounded,
  Emoji,
  Math,
  FangSong,
};

// One entry of a family list: a named family, or a generic keyword.
struct FamilyEntry {
  std::string name;  // named family
  std::optional<GenericFamily> generic;
  bool operator==(const FamilyEntry&) const = default;
  static FamilyEntry named(std::string n) { return {std::move(n), std::nullopt}; }
};

std::vector<FamilyEntry> parse_family_list(std::string_view text);

}  // namespace oskel
