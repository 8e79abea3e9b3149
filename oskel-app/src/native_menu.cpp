/*
 * Helps the native menu model with a test for blank text and with readable messages for its
 * errors.
 */
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-app/native_menu_model.h"

namespace oskel {

bool native_menu_text_blank(std::string_view text) {
  // Uses Unicode white space, so a title of no-break spaces is blank, as is an empty one.
  return kiv::unicode::trim(text, kiv::unicode::is_white_space).empty();
}

std::string native_menu_error_text(const NativeMenuError& error) {
  // Kinds about a particular menu or item append the detail: "Open" gives "ambiguous menu title:
  // Open; use its id".
  switch (error.kind) {
    case NativeMenuErrorKind::unsupported:
      return "native menus are unsupported on this platform";
    case NativeMenuErrorKind::app_not_running:
      return "the menu's app is not running";
    case NativeMenuErrorKind::owned_elsewhere:
      return "another Oskel app owns the native menu";
    case NativeMenuErrorKind::invalid_menu:
      return "invalid menu: " + error.detail;
    case NativeMenuErrorKind::item_not_found:
      return "unknown menu item: " + error.detail;
    case NativeMenuErrorKind::ambiguous_title:
      return "ambiguous menu title: " + error.detail + "; use its id";
    case NativeMenuErrorKind::item_disabled:
      return "menu item is disabled: " + error.detail;
    case NativeMenuErrorKind::backend:
      return "native menu: " + error.detail;
  }
  // Reached only by a value outside the listed kinds.
  return {};
}

}  // namespace oskel
