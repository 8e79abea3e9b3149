#pragma once
// Opening links in the desktop's default application through `xdg-open`,
// without waiting for it.
//
// Link texts come from documents and pastes, so they are checked before
// anything starts: only web, mail and phone links, and files inside the
// roots the caller names (the vault), are opened. The text reaches the
// opener as its one argument, with no shell in between, and never begins
// with "-" (which it would read as an option).

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace oskel {

// Whether `text` may be opened: an http, https, mailto or tel link, or an
// absolute path whose canonical form lies inside one of `path_roots`.
bool link_may_open(std::string_view text, std::span<const std::filesystem::path> path_roots);

// Starts `xdg-open TEXT` (found on PATH; empty and relative entries are
// skipped) with its standard streams on the null device, and returns once
// it runs; a detached thread of its own waits for it. The error is the
// system's text for a start that fails.
kiv::Result<void> open_url(std::string_view text,
                           std::span<const std::filesystem::path> path_roots = {});

// Opens each text in order; a failure prints
// "oskel: open_url(TEXT): ERROR" and the next text is tried.
void open_links(std::span<const std::string> texts,
                std::span<const std::filesystem::path> path_roots = {});

}  // namespace oskel
