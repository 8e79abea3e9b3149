#include "oskel-tooling/playground_prefs.h"

#include <cmath>

#include "oskel-tooling/prefs.h"

namespace oskel {

namespace {

void store_width(Prefs& prefs, const char* key, float width, float fallback) {
  // Failures to write are deliberately dropped: a lost width costs one drag.
  if (std::fabs(width - fallback) < 0.5f)
    (void)prefs_remove(prefs, key);
  else
    (void)prefs_set_number(prefs, key, width);
}

}  // namespace

void playground_prefs_save(std::string_view app_name, float sidebar, float side) {
  Prefs prefs = load_prefs(app_name);
  if (!prefs.path) return;
  store_width(prefs, "playground_sidebar_w", sidebar, 200);
  store_width(prefs, "playground_side_w", side, 264);
}

}  // namespace oskel
