#include "x11_api.h"

namespace kiv::window::detail {

namespace {

#define KIV_BIND_SLOT(name) KIV_TRY(bind(library, api.name, #name));

Result<void> bind_all(const Library& library, XlibApi& api) {
  KIV_XLIB_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, XlibXcbApi& api) {
  KIV_XLIB_XCB_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, XcursorApi& api) {
  KIV_XCURSOR_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, XiApi& api) {
  KIV_XI_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, XcbApi& api) {
  KIV_XCB_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, XkbApi& api) {
  KIV_XKB_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, XkbX11Api& api) {
  KIV_XKB_X11_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, RandrApi& api) {
  KIV_RANDR_SYMBOLS(KIV_BIND_SLOT)
  return {};
}
Result<void> bind_all(const Library& library, ShapeApi& api) {
  KIV_SHAPE_SYMBOLS(KIV_BIND_SLOT)
  return {};
}

template <class Api>
std::optional<Api> load_optional(const char* soname, std::optional<Library>& keep) {
  auto library = Library::open(soname);
  if (!library) return std::nullopt;
  Api api;
  if (!bind_all(*library, api)) return std::nullopt;
  keep = std::move(*library);
  return api;
}

}  // namespace

Result<std::unique_ptr<X11Libraries>> load_x11_libraries() {
  auto xlib = KIV_TRY(Library::open("libX11.so.6"));
  auto xlib_xcb = KIV_TRY(Library::open("libX11-xcb.so.1"));
  auto xcursor = KIV_TRY(Library::open("libXcursor.so.1"));
  auto xi = KIV_TRY(Library::open("libXi.so.6"));
  auto xcb = KIV_TRY(Library::open("libxcb.so.1"));
  auto xkb = KIV_TRY(Library::open("libxkbcommon.so.0"));
  auto xkb_x11 = KIV_TRY(Library::open("libxkbcommon-x11.so.0"));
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
  KIV_TRY(bind_all(libs->xlib, libs->x));
  KIV_TRY(bind_all(libs->xlib_xcb, libs->xx));
  KIV_TRY(bind_all(libs->xcursor, libs->xcursor_api));
  KIV_TRY(bind_all(libs->xi, libs->xi_api));
  KIV_TRY(bind_all(libs->xcb, libs->xcb_api));
  KIV_TRY(bind_all(libs->xkb, libs->k));
  KIV_TRY(bind_all(libs->xkb_x11, libs->kx));
  if (auto exit_handler = libs->xlib.symbol("XSetIOErrorExitHandler"))
    libs->XSetIOErrorExitHandler =
        reinterpret_cast<decltype(libs->XSetIOErrorExitHandler)>(*exit_handler);
  libs->randr = load_optional<RandrApi>("libxcb-randr.so.0", libs->randr_library);
  libs->shape = load_optional<ShapeApi>("libxcb-shape.so.0", libs->shape_library);
  return libs;
}

}  // namespace kiv::window::detail
