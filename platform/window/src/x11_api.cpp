/*
 * Opens the X11 client libraries by soname and fills one X11Libraries with their function tables,
 * first opening each required library and then binding each table from it. A failure in the
 * required part returns at once and drops whatever was loaded so far, while RandR and SHAPE may be
 * absent.
 */
#include "x11_api.h"

namespace kiv::window::detail {

Result<std::unique_ptr<X11Libraries>> load_x11_libraries() {
  auto xlib = KIV_TRY(Library::open("libX11.so.6"));
  auto xlib_xcb = KIV_TRY(Library::open("libX11-xcb.so.1"));
  auto xcursor = KIV_TRY(Library::open("libXcursor.so.1"));
  auto xi = KIV_TRY(Library::open("libXi.so.6"));
  auto xcb = KIV_TRY(Library::open("libxcb.so.1"));
  auto xkb = KIV_TRY(Library::open(kXkbcommonSoname));
  auto xkb_x11 = KIV_TRY(Library::open("libxkbcommon-x11.so.0"));
  // The braces fill the members in declaration order, so a member added to X11Libraries needs its
  // place here too. The handles move in before any binding, so the tables share one lifetime with
  // the libraries their pointers lead into.
  auto libs = std::unique_ptr<X11Libraries>(new X11Libraries{std::move(xlib),
                                                             std::move(xlib_xcb),
                                                             std::move(xcursor),
                                                             std::move(xi),
                                                             std::move(xcb),
                                                             std::move(xkb),
                                                             std::move(xkb_x11),
                                                             std::nullopt,
                                                             std::nullopt,
                                                             {},
                                                             {},
                                                             {},
                                                             {},
                                                             {},
                                                             {},
                                                             {},
                                                             std::nullopt,
                                                             std::nullopt});
  KIV_TRY(libs->x.bind_all(libs->xlib));
  KIV_TRY(libs->xx.bind_all(libs->xlib_xcb));
  KIV_TRY(libs->xcursor_api.bind_all(libs->xcursor));
  KIV_TRY(libs->xi_api.bind_all(libs->xi));
  KIV_TRY(libs->xcb_api.bind_all(libs->xcb));
  KIV_TRY(libs->k.bind_all(libs->xkb));
  KIV_TRY(libs->kx.bind_all(libs->xkb_x11));
  // Looked up apart from the table, because a missing table symbol fails the whole load. With an
  // older libX11 the pointer stays null, so callers must test it.
  if (auto exit_handler = libs->xlib.symbol("XSetIOErrorExitHandler"))
    libs->XSetIOErrorExitHandler =
        reinterpret_cast<decltype(libs->XSetIOErrorExitHandler)>(*exit_handler);
  libs->randr = load_optional<RandrApi>("libxcb-randr.so.0", libs->randr_library);
  libs->shape = load_optional<ShapeApi>("libxcb-shape.so.0", libs->shape_library);
  return libs;
}

}  // namespace kiv::window::detail
