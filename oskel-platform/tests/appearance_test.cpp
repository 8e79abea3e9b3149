#include "oskel-platform/appearance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "fake_service.h"
#include "testkit_desktop_portal/desktop_portal.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(Appearance, ColorSchemeValues) {
  EXPECT_EQ(color_scheme_from_value(sdbus::Variant(std::uint32_t(2))), 2u);
  EXPECT_EQ(color_scheme_from_value(sdbus::Variant(sdbus::Variant(std::uint32_t(1)))), 1u);
  EXPECT_EQ(color_scheme_from_value(sdbus::Variant(std::int32_t(1))), std::nullopt);
  EXPECT_EQ(color_scheme_from_value(sdbus::Variant(std::string("1"))), std::nullopt);
  EXPECT_EQ(preference_of_color_scheme(0), AppearancePreference::none);
  EXPECT_EQ(preference_of_color_scheme(1), AppearancePreference::prefer_dark);
  EXPECT_EQ(preference_of_color_scheme(2), AppearancePreference::prefer_light);
}

// The watcher against a stand-in Settings portal on a private bus.
class AppearancePortal : public testing::Test {
 protected:
  void SetUp() override {
    bus.emplace(kiv::testkit::SecretServiceBus::Keyring::none);
    ASSERT_TRUE(bus->ready()) << bus->error();
    address.emplace("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str());
  }
  void TearDown() override {
    portal.reset();
    bus.reset();
    if (watcher.joinable()) watcher.join();  // the watcher ends with its bus
  }

  void watch() {
    auto [sender, receiver] = kiv::make_channel<bool>();
    watcher =
        std::thread([s = std::move(sender)]() mutable { run_appearance_portal(std::move(s)); });
    ASSERT_TRUE(receiver.recv());  // the setup is over
  }
  void start(const std::string& mode) {
    portal.emplace("fake_settings_portal.py", mode);
    watch();
  }
  void change(const std::string& command) {
    portal->send(command);
    ASSERT_EQ(portal->line(), "sent");
  }
  // The watcher handles the signal on its own thread.
  void wait_for_scheme(std::uint8_t scheme) {
    while (system_color_scheme() != scheme) std::this_thread::yield();
  }

  std::optional<kiv::testkit::SecretServiceBus> bus;
  std::optional<kiv::testkit::ScopedEnv> address;
  std::optional<test::FakeService> portal;
  std::thread watcher;
};

TEST_F(AppearancePortal, ReadWhenReadOneIsMissingThenFollowsChanges) {
  start("read:2");
  EXPECT_EQ(system_color_scheme(), 2);
  change("org.freedesktop.appearance color-scheme 1");
  wait_for_scheme(1);
  EXPECT_EQ(preference_of_color_scheme(system_color_scheme()), AppearancePreference::prefer_dark);
  change("org.freedesktop.appearance color-scheme 3");  // out of range: no preference
  wait_for_scheme(0);
}

// GNOME's enable-animations comes through the same watcher, read at setup
// (also where only Read exists) and followed through SettingChanged.
TEST_F(AppearancePortal, FollowsGnomesAnimationsSwitch) {
  start("read:0:off");
  EXPECT_EQ(desktop_animations(), DesktopAnimations::off);
  change("org.gnome.desktop.interface enable-animations 1");
  while (desktop_animations() != DesktopAnimations::on) std::this_thread::yield();
  change("org.gnome.desktop.interface enable-animations 0");
  while (desktop_animations() != DesktopAnimations::off) std::this_thread::yield();
}

TEST_F(AppearancePortal, ReadOneAndNoPortal) {
  start("readone:1");
  EXPECT_EQ(system_color_scheme(), 1);
  portal.reset();
  bus.reset();
  watcher.join();  // the bus went away: the watcher ends, the value stays
  EXPECT_EQ(system_color_scheme(), 1);

  // A bus without a portal: the setup ends at once and nothing changes.
  SetUp();
  watch();
  EXPECT_EQ(system_color_scheme(), 1);
}

// xdg-desktop-portal 1.16 has no ReadOne; Read answers the value wrapped twice.
TEST(AppearanceFrontend, ReadThroughTheRealPortal) {
  std::optional<kiv::testkit::DesktopPortal> portal;
  portal.emplace(kiv::testkit::PortalBackendOptions{.scheme = 2, .response = 0});
  ASSERT_EQ(portal->error(), "");
  auto [sender, receiver] = kiv::make_channel<bool>();
  std::thread watcher([s = std::move(sender)]() mutable { run_appearance_portal(std::move(s)); });
  ASSERT_TRUE(receiver.recv());
  EXPECT_EQ(system_color_scheme(), 2);
  portal.reset();
  watcher.join();  // it ends with the portal's bus
}

// KDE's factor decides in a KDE session that sets it; otherwise GNOME's
// animations as the portal reported them (unknown counts as not reduced).
TEST(ReducedMotion, KdeFactorThenGnomeSetting) {
  kiv::testkit::SecretServiceBus no_portal(kiv::testkit::SecretServiceBus::Keyring::none);
  kiv::testkit::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", no_portal.address().c_str());
  kiv::testkit::TempFolder config;
  kiv::testkit::ScopedEnv config_home("XDG_CONFIG_HOME", config.path().c_str());
  {
    kiv::testkit::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
    if (desktop_animations() == DesktopAnimations::unknown) {
      EXPECT_FALSE(system_prefers_reduced_motion());
    }
  }
  set_desktop_animations(sdbus::Variant(sdbus::Variant(false)));
  ASSERT_EQ(desktop_animations(), DesktopAnimations::off);

  struct Case {
    const char* desktop;
    const char* kdeglobals;  // nullptr: no file
    bool reduced;
  };
  const Case cases[] = {
      {"GNOME", nullptr, true},  // GNOME's animations are off
      {"KDE", "[KDE]\nAnimationDurationFactor = 0\n", true},
      {"ubuntu:kDe", "[Other]\r\nAnimationDurationFactor=0.0\r\n", true},
      {"KDE", "[KDE]\nAnimationDurationFactor=0.25\n", false},  // decides before GNOME
      {"KDE", "AnimationDurationFactor=+0.25\n", false},
      {"KDE", "AnimationDurationFactor=slow\nAnimationDurationFactor=-0\n", true},
      {"KDEx", "AnimationDurationFactor=0.25\n", true},  // not KDE: GNOME decides
      {"KDE", "[KDE]\nSomethingElse=1\n", true},         // no factor: GNOME decides
  };
  for (const Case& c : cases) {
    kiv::testkit::ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
    std::filesystem::remove(config.path() / "kdeglobals");
    if (c.kdeglobals) std::ofstream(config.path() / "kdeglobals") << c.kdeglobals;
    EXPECT_EQ(system_prefers_reduced_motion(), c.reduced) << c.desktop << " " << c.kdeglobals;
  }
  kiv::testkit::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
  set_desktop_animations(sdbus::Variant(true));
  EXPECT_FALSE(system_prefers_reduced_motion());
  set_desktop_animations(sdbus::Variant(std::uint32_t(0)));  // not a boolean: ignored
  EXPECT_FALSE(system_prefers_reduced_motion());
}

}  // namespace
}  // namespace oskel
