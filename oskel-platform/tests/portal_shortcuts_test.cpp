/*
 * Checks the error texts and the id parser on their own, then bind_portal_shortcut against a
 * portal whose backend is mocked. bind_through brings up a new portal for each call, binds the
 * fixed id 7 and returns the session path or the error. The portal and the connection are gone
 * when it returns, so the path is then only text to compare.
 */
#include "oskel-platform/portal_shortcuts.h"

#include <gtest/gtest.h>

#include "testkit_desktop_portal/desktop_portal.h"

namespace oskel {
namespace {

TEST(ShortcutErrors, DisplayAndIds) {
  EXPECT_EQ(shortcut_error_display(
                {ShortcutErrorKind::invalid_accelerator, "shift+a needs Ctrl, Alt or Super"}),
            "invalid accelerator: shift+a needs Ctrl, Alt or Super");
  EXPECT_EQ(shortcut_error_display({ShortcutErrorKind::backend, "portal response 2"}),
            "shortcut backend: portal response 2");
  // With no detail to add, the text ends without a colon.
  EXPECT_EQ(shortcut_error_display({ShortcutErrorKind::permission_declined, {}}),
            "shortcut permission was declined");
  EXPECT_EQ(parse_shortcut_id("+7"), 7u);
  EXPECT_EQ(parse_shortcut_id("7"), 7u);
  // The largest 32-bit id. One more, 4294967296, is refused and does not wrap to 0.
  EXPECT_EQ(parse_shortcut_id("4294967295"), 4294967295u);
  for (const char* bad : {"", "+", "-7", "7a", "4294967296", " 7", "++7"})
    EXPECT_EQ(parse_shortcut_id(bad), std::nullopt) << bad;
}

// Sessions through the real portal frontend and a dbusmock backend.
std::expected<std::string, ShortcutError> bind_through(kiv::testkit::PortalBackendOptions options,
                                                       std::string* unique_name = nullptr) {
  kiv::testkit::DesktopPortal portal(options);
  EXPECT_EQ(portal.error(), "");
  auto loop = kiv::dbus::BusLoop::open_session();
  EXPECT_TRUE(loop) << loop.error().message;
  // Copied out now because the connection closes when this function returns.
  if (unique_name) *unique_name = (*loop)->unique_name();
  auto proxy = sdbus::createProxy((*loop)->connection(), kiv::dbus::kPortalBusName,
                                  kiv::dbus::kPortalObjectPath);
  proxy->finishRegistration();
  return bind_portal_shortcut(**loop, *proxy, 7, "ctrl+alt+d", "CTRL+ALT+d");
}

TEST(PortalShortcuts, BindsOneShortcutInItsOwnSession) {
  std::string unique;
  auto session = bind_through({.scheme = 0, .response = 0, .bound = true}, &unique);
  ASSERT_TRUE(session) << shortcut_error_display(session.error());
  // Portals put the caller's unique name into the path without its colon and with dots as
  // underscores: ":1.42" becomes "1_42".
  std::string sender = unique.substr(1);
  for (char& c : sender)
    if (c == '.') c = '_';
  EXPECT_EQ(*session, "/org/freedesktop/portal/desktop/session/" + sender + "/oskel_7_session");
}

TEST(PortalShortcuts, RefusalsAndAnswers) {
  struct Case {
    kiv::testkit::PortalBackendOptions options;
    ShortcutError want;
  };
  // Success without a bound shortcut and response 1, the user's cancel, both count as declined;
  // response 2 becomes a backend error that names the number.
  const Case cases[] = {
      {{.scheme = 0, .response = 0, .bound = false}, {ShortcutErrorKind::permission_declined, {}}},
      {{.scheme = 0, .response = 1, .bound = true}, {ShortcutErrorKind::permission_declined, {}}},
      {{.scheme = 0, .response = 2, .bound = true},
       {ShortcutErrorKind::backend, "portal response 2"}},
  };
  for (const Case& c : cases) {
    auto session = bind_through(c.options);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), c.want) << shortcut_error_display(session.error());
  }
}

}  // namespace
}  // namespace oskel
