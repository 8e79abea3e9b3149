#pragma once
// Small text helpers several windows share.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-ui/app_model.h"

namespace kiv::ui {

// The key translated into the model's interface language.
std::string ui_text(AppModel& model, std::string_view key);

// Pieces between runs of Unicode white space that hold at least one letter
// or digit; punctuation and symbols alone do not count.
std::size_t count_words(std::string_view text);
// The count of `text` from `before`, the count of the text an edit changed
// into it by putting `inserted` bytes (at `start` of `text`) where `removed`
// was: only the words around the edit are counted again.
std::size_t count_words_after(std::string_view text, std::size_t before, std::size_t start,
                              std::string_view removed, std::size_t inserted);

// The path of a "file://" URL: everything after the scheme, percent-decoded
// ("%" without two hex digits stays). A host is kept as the path's first
// piece ("file://host/x" is "host/x"). None for other schemes and for bytes
// that are not UTF-8.
std::optional<std::string> file_url_to_path(std::string_view url);

}  // namespace kiv::ui
