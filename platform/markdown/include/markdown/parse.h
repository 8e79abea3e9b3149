#pragma once
// Parses Markdown (CommonMark, plus the extensions `Options` turns on) into a
// flat stream of events with byte ranges into `text`. Every input is valid
// Markdown, so parsing cannot fail; the time is linear in the text length.

#include <string_view>

#include "markdown/event.h"

namespace kiv::markdown {

Document parse(std::string_view text, const Options& options = {});

}  // namespace kiv::markdown
