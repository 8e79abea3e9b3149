#pragma once
// Keys in input scripts: the key names of "key" and "key-up" events and the
// characters of "type" events, as the key values a window's key dispatch
// takes. Unknown names end the program with a one-line message (status 2).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel/key_input.h"

namespace oskel {

// "Enter", "F5", "é"…; a one-byte name with Command held is a command key
// ("C" with cmd is Command c).
KeyValue script_key(std::string_view name, bool cmd);

// The character a key types without modifiers: "base" when it is one
// character; else a one-character name without Shift or Alt, A to Z lowered.
std::optional<char32_t> key_base_char(std::optional<std::string_view> base, std::string_view name,
                                      bool shift, bool alt);

// The text split into its characters (Unicode scalar values, UTF-8 each).
std::vector<std::string> script_characters(std::string_view text);

}  // namespace oskel
