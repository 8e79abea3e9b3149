// The compiled-in tables. The definitions are generated at build time from the
// files under data/ (see tools/gen_tables.cpp); nothing here is read from disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kiv::i18n::detail {

inline constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

struct TextSpan {
  std::uint32_t offset;  // kAbsent when the language has no text for the key
  std::uint32_t size;
};

struct Column {
  const char* blob;
  const TextSpan* spans;  // parallel to the key table
};

struct MessageEntry {
  std::string_view message;
  std::string_view key;
};

struct NameEntry {
  std::string_view tag;
  std::string_view name;
};

struct IntlData {
  std::string_view short_pattern;
  std::string_view year_pattern;
  const std::string_view* months;          // 12
  const std::string_view* language_names;  // parallel to kLanguageCodeList
  const std::string_view* region_names;    // parallel to kRegionCodeList
  std::string_view open_text;
  std::string_view close_text;
  const NameEntry* overrides;  // sorted by tag bytes
  std::size_t override_count;
};

extern const std::size_t kKeyCount;
extern const std::string_view kKeys[];  // sorted by bytes
extern const Column kColumns[];         // one per interface language

extern const std::size_t kMessageCount;
extern const MessageEntry kMessages[];  // sorted by message bytes

extern const std::size_t kLanguageCodeCount;
extern const std::string_view kLanguageCodeList[];
extern const std::size_t kRegionCodeCount;
extern const std::string_view kRegionCodeList[];
extern const IntlData kIntl[];  // one per interface language

}  // namespace kiv::i18n::detail
