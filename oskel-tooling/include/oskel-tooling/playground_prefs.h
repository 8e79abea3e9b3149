#pragma once
// The playground's column widths in the framework's preferences file: a key
// is kept only while its width differs from the default by half a point or
// more, so a file stays untouched while the defaults are in use.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oskel {

// How a playground window finds its column widths and keeps them: the
// loader runs once, the saver at every stored change.
struct PlaygroundWidthHooks {
  std::function<std::pair<float, float>()> loader;  // (sidebar, side)
  std::shared_ptr<const std::function<void(float sidebar, float side)>> saver;
};

// The pair that keeps the widths in the application's preferences file;
// each hook holds its own copy of the name.
PlaygroundWidthHooks default_playground_prefs(std::string_view app_name);

// Stores both widths; write failures are silent (the running window keeps
// its widths either way).
void playground_prefs_save(std::string_view app_name, float sidebar, float side);

// The story list's stored group paths ("playground_groups", a list of
// texts; absent while there are none). Which groups they are (closed, or
// open when groups start collapsed) is the playground's business.
std::vector<std::string> playground_groups_load(std::string_view app_name);
void playground_groups_save(std::string_view app_name, const std::vector<std::string>& groups);

}  // namespace oskel
