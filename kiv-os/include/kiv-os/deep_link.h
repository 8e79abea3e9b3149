#pragma once
// Links of the program's own scheme: "kiv://open/<id>" selects a note,
// "kiv://new?text=..." creates one.

#include <optional>
#include <string>
#include <string_view>

namespace kiv::os {

enum class DeepLinkKind : std::uint8_t { open, new_note };

struct DeepLink {
  DeepLinkKind kind = DeepLinkKind::open;
  // The note id (six ASCII letters or digits, lower-cased) for `open`; the
  // decoded text, possibly empty, for `new_note`.
  std::string value;
  bool operator==(const DeepLink&) const = default;
};

// Nothing for a text that is not one of the two forms.
std::optional<DeepLink> parse_deep_link(std::string_view link);

}  // namespace kiv::os
