#pragma once
// Inline parsing of one leaf block's content: code spans, emphasis, strong,
// strikethrough, links, images, autolinks and line breaks.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "joined.h"
#include "markdown/event.h"

namespace kiv::markdown {

// Normalised label → the first definition with that label.
using DefinitionMap = std::unordered_map<std::string, const LinkDefinition*>;

// Appends the inline events of `content` (whose offsets map into the source
// through `content`) to `out.events`, their link targets to `out.links`.
void parse_inlines(const Joined& content, const DefinitionMap& definitions, const Options& options,
                   Document& out);

}  // namespace kiv::markdown
