#pragma once
// Links of the program's own scheme: "kiv://open/<id>" selects a note,
// "kiv://new?text=..." creates one.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kiv::os {

struct Open {
  // Six ASCII letters or digits, lower-cased.
  std::string id;
  bool operator==(const Open&) const = default;
};

struct NewNote {
  // The decoded "text" parameter; empty without one.
  std::string text;
  bool operator==(const NewNote&) const = default;
};

using DeepLink = std::variant<Open, NewNote>;

// Nothing for a text that is not one of the two forms.
std::optional<DeepLink> parse_deep_link(std::string_view link);

}  // namespace kiv::os
