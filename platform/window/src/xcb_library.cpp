/*
 * Loads libxcb and four of its extension libraries at run time into function tables, then opens
 * connections that call through them. The core library is required, while a missing extension just
 * leaves its table empty. The open libraries travel with the tables through `keep`, and each
 * connection shares ownership of both, so the functions it needs to disconnect outlast it.
 */
#include "window/xcb_library.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "library.h"

namespace kiv::window {
namespace {

// `name` is both the table member to fill and, as a string, the symbol to look up.
#define KIV_XCB_BIND(name) KIV_TRY(detail::bind(library, table.name, #name));

Result<void> bind_core(const detail::Library& library, XcbCore& table) {
  KIV_XCB_CORE_SYMBOLS(KIV_XCB_BIND)
  return {};
}
Result<void> bind_xinput(const detail::Library& library, XcbXinput& table) {
  KIV_XCB_XINPUT_SYMBOLS(KIV_XCB_BIND)
  return {};
}
Result<void> bind_randr(const detail::Library& library, XcbRandr& table) {
  KIV_XCB_RANDR_SYMBOLS(KIV_XCB_BIND)
  return {};
}
Result<void> bind_xtest(const detail::Library& library, XcbXtest& table) {
  KIV_XCB_XTEST_SYMBOLS(KIV_XCB_BIND)
  return {};
}
Result<void> bind_present(const detail::Library& library, XcbPresent& table) {
  KIV_XCB_PRESENT_SYMBOLS(KIV_XCB_BIND)
  return {};
}
#undef KIV_XCB_BIND

struct Kept {
  std::vector<detail::Library> libraries;
};

// All or nothing: one missing symbol discards the partly filled table, and only a fully bound
// library is added to `kept`.
template <class Table, class Bind>
std::optional<Table> load_optional(const char* soname, Bind bind, Kept& kept) {
  auto library = detail::Library::open(soname);
  if (!library) return std::nullopt;
  Table table;
  if (!bind(*library, table)) return std::nullopt;
  kept.libraries.push_back(std::move(*library));
  return table;
}

}  // namespace

Result<std::shared_ptr<const XcbLibraries>> load_xcb_libraries() {
  auto kept = std::make_shared<Kept>();
  auto result = std::make_shared<XcbLibraries>();
  auto core = KIV_TRY(detail::Library::open("libxcb.so.1"));
  KIV_TRY(bind_core(core, result->core));
  kept->libraries.push_back(std::move(core));
  result->xinput = load_optional<XcbXinput>("libxcb-xinput.so.0", bind_xinput, *kept);
  result->randr = load_optional<XcbRandr>("libxcb-randr.so.0", bind_randr, *kept);
  result->xtest = load_optional<XcbXtest>("libxcb-xtest.so.0", bind_xtest, *kept);
  result->present = load_optional<XcbPresent>("libxcb-present.so.0", bind_present, *kept);
  // Comes after the loads, which add to `*kept`; the move leaves `kept` null.
  result->keep = std::move(kept);
  return std::shared_ptr<const XcbLibraries>(std::move(result));
}

// Takes over the connection. `screen` must not be null, and it points into the connection's setup
// data, so it is valid only until the disconnect.
XcbConnection::XcbConnection(std::shared_ptr<const XcbLibraries> libraries,
                             xcb_connection_t* connection, const xcb_screen_t* screen)
    : m_libraries(std::move(libraries)),
      m_connection(connection),
      m_screen(screen),
      m_root(screen->root) {}

XcbConnection::XcbConnection(XcbConnection&& other) noexcept
    : m_libraries(std::move(other.m_libraries)),
      m_connection(std::exchange(other.m_connection, nullptr)),
      m_screen(other.m_screen),
      m_root(other.m_root) {}

XcbConnection& XcbConnection::operator=(XcbConnection&& other) noexcept {
  if (this != &other) {
    // Disconnects through the old table before `m_libraries` is replaced, since that may drop the
    // last reference to it.
    if (m_connection) m_libraries->core.xcb_disconnect(m_connection);
    m_libraries = std::move(other.m_libraries);
    m_connection = std::exchange(other.m_connection, nullptr);
    m_screen = other.m_screen;
    m_root = other.m_root;
  }
  return *this;
}

XcbConnection::~XcbConnection() {
  if (m_connection) m_libraries->core.xcb_disconnect(m_connection);
}

std::optional<XcbConnection> XcbConnection::open(std::shared_ptr<const XcbLibraries> libraries) {
  const XcbCore& x = libraries->core;
  int screen_number = 0;
  xcb_connection_t* connection = x.xcb_connect(nullptr, &screen_number);
  // xcb_connect returns an object even on failure, and that object must be released with
  // xcb_disconnect too.
  if (x.xcb_connection_has_error(connection)) {
    x.xcb_disconnect(connection);
    return std::nullopt;
  }
  xcb_screen_iterator_t screens = x.xcb_setup_roots_iterator(x.xcb_get_setup(connection));
  // For display ":0.1" the screen number is 1, so this steps once. On a server with a single
  // screen that brings `rem` to 0, and the check below refuses it.
  for (int index = 0; index < screen_number && screens.rem > 0; ++index)
    x.xcb_screen_next(&screens);
  if (screen_number < 0 || screens.rem <= 0) {
    x.xcb_disconnect(connection);
    return std::nullopt;
  }
  return XcbConnection(std::move(libraries), connection, screens.data);
}

}  // namespace kiv::window
