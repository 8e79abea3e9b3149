#pragma once
// Rich text arriving as HTML (a paste, our own copy read back) turned into a
// complete edit model: text, marks, line kinds and continued lines. A small
// forgiving parser of its own that reads the tags these features need,
// ignores every other, never fails, and reads back all that
// `edit_html_export` writes. Links need a safe scheme; pill data comes from
// `data-pill` attributes.

#include <optional>
#include <string>
#include <string_view>

#include "oskel/edit_model.h"

namespace oskel {

// Caret and anchor at the end, `rich` set, normalised.
EditModel import_html(std::string_view html);

// The value of the first attribute named `name` (ASCII case ignored) in a
// tag's attribute text, references decoded; none when absent or valueless.
std::optional<std::string> html_attr_value(std::string_view attributes, std::string_view name);
// Links may be relative or use tel, http, https or mailto; nothing else.
bool is_allowed_link_href(std::string_view href);
// Character references ("&amp;", "&#x1F600;") decoded; anything that is not
// a complete reference stays as written.
std::string html_decode_text(std::string_view text);

}  // namespace oskel
