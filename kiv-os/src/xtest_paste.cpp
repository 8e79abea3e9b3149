// Control_L+v as XTEST fake key events on a connection of its own.
#include <optional>

#include "kiv-os/display_session.h"
#include "kiv-os/text_insertion.h"

namespace kiv::os {
namespace {

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kLetterV = 0x76;

struct PasteKeys {
  xcb_keycode_t control = 0;
  xcb_keycode_t v = 0;
};

// The first keycodes whose unshifted keysym is Control_L and v.
std::optional<PasteKeys> find_paste_keys(const window::XcbConnection& connection) {
  const window::XcbCore& x = connection.libraries().core;
  const xcb_setup_t* setup = x.xcb_get_setup(connection.get());
  const xcb_keycode_t first = setup->min_keycode;
  // Both ends are included: keycodes 8 to 255 make 248.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_generic_error_t* error = nullptr;
  window::XcbReply<xcb_get_keyboard_mapping_reply_t> reply(x.xcb_get_keyboard_mapping_reply(
      connection.get(), x.xcb_get_keyboard_mapping(connection.get(), first, count), &error));
  std::free(error);
  if (!reply) return std::nullopt;
  // Guards the divisions below against a reply that reports zero keysyms per keycode.
  const int per_keycode = reply->keysyms_per_keycode == 0 ? 1 : reply->keysyms_per_keycode;
  const xcb_keysym_t* keysyms = x.xcb_get_keyboard_mapping_keysyms(reply.get());
  const int length = x.xcb_get_keyboard_mapping_keysyms_length(reply.get());
  // More rows than were asked for would push first + index beyond the highest keycode, where the
  // narrowing cast could wrap to a wrong key.
  if (!keysyms || length < 0 || length / per_keycode > count) return std::nullopt;
  std::optional<xcb_keycode_t> control;
  std::optional<xcb_keycode_t> v;
  for (int index = 0; index < length / per_keycode; ++index) {
    // The keysyms lie in rows of per_keycode, one row per keycode, with the unshifted one first.
    // With first 8 and 7 per keycode, index 29 reads keysyms[203] and stands for keycode 37.
    const xcb_keysym_t unshifted = keysyms[index * per_keycode];
    const auto keycode = static_cast<xcb_keycode_t>(first + index);
    if (unshifted == kControlL && !control) control = keycode;
    if (unshifted == kLetterV && !v) v = keycode;
  }
  // A layout with no unshifted v ends here; the paste then reports failure and the caller settles
  // for a copy.
  if (!control || !v) return std::nullopt;
  return PasteKeys{*control, *v};
}

}  // namespace

// Returns true once the server has answered after the key events. That shows the chord was
// processed, not that the focused window acted on it.
bool xtest_paste() {
  auto connection = open_x11_display();
  if (!connection) return false;
  const auto keys = find_paste_keys(*connection);
  if (!keys) return false;
  // The key watch must not take our own chord for the user's.
  synthetic_key_quiet_until_ms.exchange(wall_clock_ms() + 500);
  const window::XcbCore& x = connection->libraries().core;
  const auto& xtest = connection->libraries().xtest;
  if (!xtest) return false;
  // The extension data belongs to xcb's connection cache, so it is not freed here, unlike the
  // error objects.
  const xcb_query_extension_reply_t* extension =
      x.xcb_get_extension_data(connection->get(), xtest->xcb_test_id);
  if (!extension || !extension->present) return false;
  // Control goes down before v and comes up after it, so v is pressed and released while Control
  // is held, and no key is left down at the end.
  const struct {
    std::uint8_t type;
    xcb_keycode_t key;
  } events[] = {{XCB_KEY_PRESS, keys->control},
                {XCB_KEY_PRESS, keys->v},
                {XCB_KEY_RELEASE, keys->v},
                {XCB_KEY_RELEASE, keys->control}};
  for (const auto& event : events)
    xtest->xcb_test_fake_input(connection->get(), event.type, event.key, XCB_CURRENT_TIME,
                               connection->root(), 0, 0, 0);
  // A round trip: once its reply is here the server has handled the keys.
  xcb_generic_error_t* error = nullptr;
  // Waiting for the reply also flushes xcb's output buffer. Without it the queued events might
  // never be sent before the connection goes out of scope.
  window::XcbReply<xcb_get_input_focus_reply_t> focus(x.xcb_get_input_focus_reply(
      connection->get(), x.xcb_get_input_focus(connection->get()), &error));
  const bool failed = error != nullptr;
  std::free(error);
  return focus && !failed;
}

}  // namespace kiv::os
