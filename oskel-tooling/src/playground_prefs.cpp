/*
 * Keeps the playground's column widths and group list in the application's prefs. Each call loads
 * the prefs anew, and saving does nothing when they have no path. Values equal to the default are
 * removed rather than stored.
 */
#include "oskel-tooling/playground_prefs.h"

#include <cmath>

#include "oskel-tooling/prefs.h"

namespace oskel {

namespace {

// Anything less than half a unit from the fallback counts as the default: with 200, a width of
// 200.4 removes the key and 200.5 is stored.
void store_width(Prefs& prefs, const char* key, float width, float fallback) {
  // Failures to write are deliberately dropped: a lost width costs one drag.
  if (std::fabs(width - fallback) < 0.5f)
    (void)prefs_remove(prefs, key);
  else
    (void)prefs_set_number(prefs, key, width);
}

constexpr const char* kGroupsKey = "playground_groups";

}  // namespace

// Each hook owns a copy of the name, since the view passed in may be gone when it runs.
PlaygroundWidthHooks default_playground_prefs(std::string_view app_name) {
  PlaygroundWidthHooks hooks;
  hooks.loader = [app = std::string(app_name)] { return playground_prefs_load(app); };
  hooks.saver = std::make_shared<const std::function<void(float, float)>>(
      [app = std::string(app_name)](float sidebar, float side) {
        playground_prefs_save(app, sidebar, side);
      });
  return hooks;
}

void playground_prefs_save(std::string_view app_name, float sidebar, float side) {
  Prefs prefs = load_prefs(app_name);
  if (!prefs.path) return;
  store_width(prefs, "playground_sidebar_w", sidebar, 200);
  store_width(prefs, "playground_side_w", side, 264);
}

// A missing or non-array value gives an empty list, and entries that are not strings are skipped.
std::vector<std::string> playground_groups_load(std::string_view app_name) {
  const Prefs prefs = load_prefs(app_name);
  std::vector<std::string> groups;
  const auto found = prefs.values.find(kGroupsKey);
  if (found == prefs.values.end() || !found->second.is_array()) return groups;
  for (const nlohmann::json& path : found->second)
    if (path.is_string()) groups.push_back(path.get<std::string>());
  return groups;
}

void playground_groups_save(std::string_view app_name, const std::vector<std::string>& groups) {
  Prefs prefs = load_prefs(app_name);
  if (!prefs.path) return;
  // As with the widths, a lost write costs one click on a group row.
  if (groups.empty()) {
    (void)prefs_remove(prefs, kGroupsKey);
    return;
  }
  // Changes one key among the values just loaded, so saving keeps the others.
  prefs.values[kGroupsKey] = groups;
  (void)save_prefs(prefs);
}

}  // namespace oskel
