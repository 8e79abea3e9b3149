#pragma once
// Applying what handlers, callbacks, posted closures and hooks asked for, in
// one fixed order: dismissal, desktop messages, links, the clipboard (a
// forget before a write), reads, pop-up menus, file dialogs, glyph mode,
// font configuration, surface format, blur, title, size. The clipboard
// requests wait in the window's hub for the host's flush. The caller merges
// what is left into the window's pending record.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

void apply_handler_requests(WindowRuntimeCore& runtime, WindowRequests& requests);
// Hands the playground messages queued so far to the playground (they wait
// for its next commit); without a playground they are dropped.
void flush_playground_commands(WindowRuntimeCore& runtime, WindowRequests& requests);

// Follows the thread's text settings (the font families a `font_config`
// request installs): when they changed since this window last looked, its
// text is measured and shaped anew, its pictures are placed anew, and the
// window is built and laid out again. True when that happened. Run by every frame.
bool sync_text_settings(WindowRuntimeCore& runtime);

// How the desktop host opens a link; an error text on failure.
using UrlOpener = std::function<std::optional<std::string>(std::string_view url)>;
void set_url_opener(WindowRuntimeCore& runtime, UrlOpener opener);
// Opens the links in order with the window's opener (without one they are
// kept in `opened_urls`) and empties the list. A frame opens the links its
// handlers asked for once it has painted.
void open_queued_links(WindowRuntimeCore& runtime, std::vector<LinkRequest>& links);

}  // namespace oskel
