#pragma once
// The small bubble under the open note's memo while its caret stands in a
// link: the site's icon (fetched once per host, kept as a file) or a generic
// one, the host or file name, and a button that opens the link.

#include <optional>
#include <string_view>

#include "app-jobs/thumbnails.h"
#include "kiv-app/app_state.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/view_context.h"
#include "oskel/element.h"

namespace kiv::app {

// None unless the memo has the focus, no selection and a link at the caret,
// and the root's width is known.
std::optional<oskel::Element> memo_link_bubble(oskel::Cx& cx, const AppState& state,
                                               const ui::Palette& palette,
                                               std::optional<float> root_width);

// The icon of a web link's host through the thumbnail cache once its file
// is there; until then nothing, and a fetch is started once per host.
std::optional<ImageRef> favicon_for(const AppState& state, std::string_view host);

}  // namespace kiv::app
