#pragma once
// Spoken layout and punctuation in dictated English: "new line", "comma",
// "open quote", or a phrase said between "quote" and "unquote" become the
// characters they name, with the spacing around them repaired. A text
// without any command word comes back unchanged.

#include <string>
#include <string_view>

namespace kiv::speech {

std::string apply_spoken_commands(std::string_view text);

}  // namespace kiv::speech
