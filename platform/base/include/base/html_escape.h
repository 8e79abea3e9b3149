#pragma once
// Text placed into HTML markup, so that what a user typed stays text.

#include <string>
#include <string_view>

namespace kiv {

// Appends `text` with `&`, `<`, `>` and `"` as character references and
// everything else unchanged: safe between tags and inside double-quoted
// attribute values.
void html_escape(std::string_view text, std::string& out);

}  // namespace kiv
