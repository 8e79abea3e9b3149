#pragma once
// The playground's column widths in the framework's preferences file: a key
// is kept only while its width differs from the default by half a point or
// more, so a file stays untouched while the defaults are in use.

#include <string_view>

namespace oskel {

// Stores both widths; write failures are silent (the running window keeps
// its widths either way).
void playground_prefs_save(std::string_view app_name, float sidebar, float side);

}  // namespace oskel
