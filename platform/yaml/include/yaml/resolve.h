#pragma once
// What a scalar means: the YAML 1.2 core schema, with the two habits of
// careful YAML 1.2 readers that keep old files safe: "yes"/"no"/"on"/"off"
// stay strings, and a number with a leading zero ("0755") stays a string.

#include <string>
#include <string_view>

#include "yaml/node.h"

namespace kiv::yaml {

enum class ValueType { null, boolean, integer, floating, string, sequence, mapping, tagged };

inline constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// The type of an untagged plain scalar with this text.
ValueType plain_scalar_type(std::string_view text);

// The type of a node. A core tag (!!str, !!int, ...) gives its type when the
// text fits it, the non-specific tag "!" makes a string, and any other tag
// (or a core tag the text does not fit) gives `tagged`.
ValueType value_type(const Node& node);

// The type of the value under the node's tag, as if the tag were not there.
// Core tags still apply; only other tags are looked through.
ValueType untagged_type(const Node& node);

// True when a string with this text would read back as something else if it
// were written plain: null, a boolean, a number, or digits with a leading zero
// that an older YAML reader would take for an octal number.
bool string_needs_quotes(std::string_view text);

// The boolean value of a text that resolves as a boolean.
bool boolean_value(std::string_view text);

// The decimal text of a text that resolves as a number ("0x1F" → "31",
// "1e3" → "1000", ".inf" → "inf"); empty when it is not a number.
std::string number_text(std::string_view text);

}  // namespace kiv::yaml
