// The privacy page's permission status comes from what is there: a capture
// device for the microphone, the display server for the screen.

#include "kiv-win-settings/permission_probe.h"

#include <gtest/gtest.h>

namespace kiv::settings_window {
namespace {

// Feeds the permission probe a fixed list of capture devices and a display kind, and checks the
// two statuses and the row made from them. The fake input answers device queries from its list and
// refuses to open anything, so a status can come only from what is listed.
class ListedDevices : public audio::AudioInput {
 public:
  explicit ListedDevices(std::vector<audio::InputDevice> devices) : m_devices(std::move(devices)) {}
  std::optional<audio::InputDevice> default_input_device() override {
    // An empty list has no front element, so it must be answered before the line below.
    if (m_devices.empty()) return std::nullopt;
    return m_devices.front();
  }
  std::vector<audio::InputDevice> input_devices() override { return m_devices; }
  Result<audio::InputConfig> default_input_config(const audio::InputDevice&) override {
    // A probe that needed a configuration or a stream would meet this error and could not report
    // the microphone as granted.
    return fail(ErrorKind::unsupported, "not in this test");
  }
  Result<std::unique_ptr<audio::InputStream>> build_input_stream(const audio::InputDevice&,
                                                                 const audio::InputConfig&,
                                                                 audio::DataCallback,
                                                                 audio::ErrorCallback) override {
    return fail(ErrorKind::unsupported, "not in this test");
  }

 private:
  std::vector<audio::InputDevice> m_devices;
};

TEST(PermissionProbe, MicrophoneNeedsACaptureDeviceAndScreenFollowsTheDisplay) {
  struct Case {
    std::vector<audio::InputDevice> devices;
    DisplayKind display;
    std::string_view microphone, screen;
    bool row_granted;
  };
  // The device list decides the microphone and the display kind decides the screen: X11 is granted
  // even with no device, while Wayland asks on first use.
  const Case cases[] = {
      {{}, DisplayKind::x11, kNoCaptureDevice, kGranted, false},
      {{{"hw:0,0", "USB microphone"}}, DisplayKind::x11, kGranted, kGranted, true},
      {{{"default", "Default"}}, DisplayKind::wayland, kGranted, kAskedOnFirstUse, true},
  };
  for (const Case& c : cases) {
    ListedDevices input(c.devices);
    const core::PermissionStatus status = probe_permission_status(input, c.display, false);
    EXPECT_EQ(status.microphone, c.microphone);
    EXPECT_EQ(status.screen, c.screen);
    const auto rows = core::permission_rows(status, i18n::kEnglish);
    // The screen status gets no row of its own here, whichever display is used.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, core::PermissionKind::microphone);
    EXPECT_EQ(rows[0].granted, c.row_granted);
  }
}

}  // namespace
}  // namespace kiv::settings_window
