#pragma once
// libxcb and its XInput 2, RandR, XTEST and Present extension libraries, looked up at
// run time by soname like every other display library, for code outside
// this layer that speaks the X protocol on a connection of its own (global
// key watches and grabs, screen grabs, window properties). The program
// never links them, so it still starts where X11 is missing.
//
// Include only in sources: the xcb headers come with it.

#include <xcb/present.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "base/result.h"

// clang-format off
#define KIV_XCB_CORE_SYMBOLS(X) \
  X(xcb_connect) X(xcb_disconnect) X(xcb_connection_has_error) X(xcb_get_setup) \
  X(xcb_setup_roots_iterator) X(xcb_screen_next) X(xcb_setup_pixmap_formats) \
  X(xcb_setup_pixmap_formats_length) X(xcb_generate_id) X(xcb_create_window) \
  X(xcb_destroy_window) X(xcb_send_event) X(xcb_flush) X(xcb_wait_for_event) \
  X(xcb_poll_for_event) X(xcb_poll_for_queued_event) X(xcb_get_file_descriptor) \
  X(xcb_request_check) X(xcb_get_extension_data) X(xcb_query_pointer) \
  X(xcb_query_pointer_reply) X(xcb_get_geometry) X(xcb_get_geometry_reply) X(xcb_get_image) \
  X(xcb_get_image_reply) X(xcb_get_image_data) X(xcb_get_image_data_length) X(xcb_intern_atom) \
  X(xcb_intern_atom_reply) X(xcb_get_property) X(xcb_get_property_reply) \
  X(xcb_get_property_value) X(xcb_get_property_value_length) X(xcb_grab_key_checked) \
  X(xcb_ungrab_key_checked) X(xcb_get_keyboard_mapping) X(xcb_get_keyboard_mapping_reply) \
  X(xcb_get_keyboard_mapping_keysyms) X(xcb_get_keyboard_mapping_keysyms_length) \
  X(xcb_get_modifier_mapping) X(xcb_get_modifier_mapping_reply) \
  X(xcb_get_modifier_mapping_keycodes) X(xcb_get_modifier_mapping_keycodes_length) \
  X(xcb_get_input_focus) X(xcb_get_input_focus_reply) X(xcb_change_property)

#define KIV_XCB_XINPUT_SYMBOLS(X) \
  X(xcb_input_id) X(xcb_input_xi_query_version) X(xcb_input_xi_query_version_reply) \
  X(xcb_input_xi_query_device) X(xcb_input_xi_query_device_reply) \
  X(xcb_input_xi_query_device_infos_iterator) X(xcb_input_xi_device_info_next) \
  X(xcb_input_xi_device_info_name) X(xcb_input_xi_device_info_name_length) \
  X(xcb_input_xi_select_events_checked)

#define KIV_XCB_RANDR_SYMBOLS(X) \
  X(xcb_randr_id) X(xcb_randr_get_monitors) X(xcb_randr_get_monitors_reply) \
  X(xcb_randr_get_monitors_monitors_iterator) X(xcb_randr_monitor_info_next)

#define KIV_XCB_XTEST_SYMBOLS(X) \
  X(xcb_test_fake_input_checked) X(xcb_test_fake_input) X(xcb_test_id)

#define KIV_XCB_PRESENT_SYMBOLS(X) \
  X(xcb_present_id) X(xcb_present_query_version) X(xcb_present_query_version_reply) \
  X(xcb_present_select_input_checked)
// clang-format on

namespace kiv::window {

// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` declares a member here.
#define KIV_XCB_SLOT(name) decltype(&::name) name = nullptr;
struct XcbCore {
  KIV_XCB_CORE_SYMBOLS(KIV_XCB_SLOT)
};
struct XcbXinput {
  KIV_XCB_XINPUT_SYMBOLS(KIV_XCB_SLOT)
};
struct XcbRandr {
  KIV_XCB_RANDR_SYMBOLS(KIV_XCB_SLOT)
};
struct XcbXtest {
  KIV_XCB_XTEST_SYMBOLS(KIV_XCB_SLOT)
};
struct XcbPresent {
  KIV_XCB_PRESENT_SYMBOLS(KIV_XCB_SLOT)
};
#undef KIV_XCB_SLOT

// The loaded tables; the libraries stay loaded while the value lives.
struct XcbLibraries {
  XcbCore core;
  std::optional<XcbXinput> xinput;    // none without libxcb-xinput
  std::optional<XcbRandr> randr;      // none without libxcb-randr
  std::optional<XcbXtest> xtest;      // none without libxcb-xtest
  std::optional<XcbPresent> present;  // none without libxcb-present
  std::shared_ptr<const void> keep;
};

// "could not load libxcb.so.1: …" when the core library is missing; the
// extensions' libraries are optional.
Result<std::shared_ptr<const XcbLibraries>> load_xcb_libraries();

// A connection with the root window of its screen, closed when dropped.
class XcbConnection {
 public:
  // The display the environment names; none when it cannot be reached or
  // its screen does not exist.
  static std::optional<XcbConnection> open(std::shared_ptr<const XcbLibraries> libraries);

  XcbConnection(XcbConnection&& other) noexcept;
  XcbConnection& operator=(XcbConnection&& other) noexcept;
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;
  ~XcbConnection();

  xcb_connection_t* get() const { return m_connection; }
  xcb_window_t root() const { return m_root; }
  const xcb_screen_t& screen() const { return *m_screen; }
  const XcbLibraries& libraries() const { return *m_libraries; }

 private:
  XcbConnection(std::shared_ptr<const XcbLibraries> libraries, xcb_connection_t* connection,
                const xcb_screen_t* screen);
  std::shared_ptr<const XcbLibraries> m_libraries;
  xcb_connection_t* m_connection = nullptr;
  const xcb_screen_t* m_screen = nullptr;
  xcb_window_t m_root = 0;
};

// A reply of xcb, freed when dropped.
template <class T>
struct XcbFree {
  void operator()(T* value) const { std::free(value); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree<T>>;

}  // namespace kiv::window
