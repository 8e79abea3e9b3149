/*
 * Checks which monitor an overlay is put on, given the wanted screen, the window's current monitor
 * and an optional point. The table test replaces the X server's answers with fake_output_crtc, so
 * it needs no display. The last two tests leave that argument out and start a real server, to
 * check that output numbers and the pointer's position are looked up there.
 */
#include "window/overlay_monitor.h"

#include <gmock/gmock.h>

#include "x11_testkit/xvfb.h"

namespace kiv::window {
namespace {

// All monitors start at y 0 and are 800 high, so x alone decides which of them holds a point.
MonitorInfo monitor(const char* name, int32_t x, uint32_t width, uint32_t output, uint32_t crtc) {
  MonitorInfo info;
  info.name = name;
  info.position = {x, 0};
  info.size = {width, 800};
  info.native_id = output;
  info.crtc = crtc;
  return info;
}

// Left covers x 0 to 639 and right 640 to 1279, which together fill the 1280x800 screen of the
// server tests. Output and CRTC numbers differ, so a mix-up of the two would show.
const MonitorInfo kLeft = monitor("left", 0, 640, 70, 63);
const MonitorInfo kRight = monitor("right", 640, 640, 71, 64);
const MonitorInfo kOff = monitor("off", 0, 0, 72, 0);  // an output that drives no CRTC

struct Case {
  const char* what;
  Backend backend;
  // The fallback when the choice matches nothing. If it is empty or not in the list, the first
  // monitor is taken.
  std::optional<MonitorInfo> current;
  OverlayScreen choice;
  // Decides for both Pointer and WindowMonitor when it lies on a monitor, even against current:
  // {640, 0} gives right although the window is on left.
  std::optional<PhysicalPosition> point;
  std::optional<std::string> expected;  // the chosen monitor's name
};

// The X server's answer for the outputs of these cases: 71 drives the
// right monitor's CRTC, 72 is switched off.
std::optional<uint32_t> fake_output_crtc(uint32_t output) {
  // Output 71 leads to CRTC 64 and so to right. Any other number has no answer, which sends the
  // choice to the fallback.
  if (output == 71) return kRight.crtc;
  return std::nullopt;
}

TEST(ChooseOverlayMonitor, MatchesThenFallsBack) {
  using S = OverlayScreen;
  const std::vector<MonitorInfo> monitors = {kLeft, kRight};
  const Case cases[] = {
      {"pointer on the second monitor", Backend::x11, kLeft, {S::Pointer{}}, {{700, 10}}, "right"},
      {"pointer on Wayland without a point", Backend::wayland, kRight, {S::Pointer{}}, {}, "right"},
      {"the window's own monitor ignores the point",
       Backend::x11,
       kRight,
       {S::WindowMonitor{}},
       {},
       "right"},
      {"a point on the right edge belongs to the next",
       Backend::x11,
       kLeft,
       {S::WindowMonitor{}},
       {{640, 0}},
       "right"},
      {"a point outside every monitor", Backend::x11, kRight, {S::Pointer{}}, {{5000, 5}}, "right"},
      {"CRTC", Backend::x11, kLeft, {S::NativeId{MonitorIdKind::x11_crtc, 64}}, {}, "right"},
      {"unknown CRTC",
       Backend::x11,
       kRight,
       {S::NativeId{MonitorIdKind::x11_crtc, 99}},
       {},
       "right"},
      {"output", Backend::x11, kLeft, {S::NativeId{MonitorIdKind::x11_output, 71}}, {}, "right"},
      {"output on Wayland",
       Backend::wayland,
       kLeft,
       {S::NativeId{MonitorIdKind::x11_output, 71}},
       {},
       "left"},
      {"Wayland output",
       Backend::wayland,
       kLeft,
       {S::NativeId{MonitorIdKind::wayland_output, 71}},
       {},
       "right"},
      {"unknown kind",
       Backend::x11,
       kRight,
       {S::NativeId{static_cast<MonitorIdKind>(5), 63}},
       {},
       "right"},
      {"kept monitor", Backend::x11, kLeft, {S::Monitor{Backend::x11, kRight}}, {}, "right"},
      {"kept Wayland monitor on X11",
       Backend::x11,
       kLeft,
       {S::Monitor{Backend::wayland, kRight}},
       {},
       "left"},
      {"no current monitor, no point",
       Backend::x11,
       std::nullopt,
       {S::WindowMonitor{}},
       {},
       "left"},
      {"current monitor not in the list",
       Backend::x11,
       monitor("gone", 0, 1, 9, 9),
       {S::WindowMonitor{}},
       {},
       "left"},
  };
  for (const Case& c : cases) {
    // The same number 71 takes two ways: as an X11 output it goes through fake_output_crtc to a
    // CRTC, and as a Wayland output it is compared with native_id. An id meant for the other
    // backend is ignored, so "output on Wayland" stays on the current left.
    auto chosen =
        choose_overlay_monitor(c.backend, monitors, c.current, c.choice, c.point, fake_output_crtc);
    ASSERT_TRUE(chosen) << c.what;
    EXPECT_EQ(chosen->name, c.expected) << c.what;
  }
  // With no monitors there is nothing to fall back to, not even the current one, so the result is
  // empty.
  EXPECT_FALSE(choose_overlay_monitor(Backend::x11, {}, kLeft, {S::Pointer{}}, {{1, 1}}));
  // A switched-off output names no monitor.
  EXPECT_EQ(
      choose_overlay_monitor(Backend::x11, {kLeft, kRight, kOff}, kRight,
                             {S::NativeId{MonitorIdKind::x11_output, 72}}, {}, fake_output_crtc)
          ->name,
      "right");
  // The output is resolved by the server, not by the list's own output ids.
  EXPECT_EQ(choose_overlay_monitor(Backend::x11, {kLeft, kRight}, kLeft,
                                   {S::NativeId{MonitorIdKind::x11_output, 70}}, {},
                                   [](uint32_t) { return std::optional<uint32_t>(64); })
                ->name,
            "right");
}

// Output numbers go to the X server in a GetOutputInfo of their own.
TEST(ChooseOverlayMonitor, AsksTheXServerWhichCrtcDrivesAnOutput) {
  auto server = testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  auto listing = testkit::run_x11_tool(server->display(), "xrandr", {"--verbose"});
  ASSERT_TRUE(listing) << listing.error().message;
  // The connected output's "Identifier: 0x..." line.
  const std::size_t connected = listing->find(" connected");
  // The space in the search text matters: "disconnected" contains "connected" but not "
  // connected".
  ASSERT_NE(connected, std::string::npos) << *listing;
  // Searches from the connected output onwards, so the identifiers of outputs listed before it are
  // passed over.
  const std::size_t at = listing->find("Identifier: 0x", connected);
  ASSERT_NE(at, std::string::npos) << *listing;
  // Skips the 12 characters of "Identifier: " and lands on the 0x, which stoul accepts in base 16;
  // it stops at the first character that is no hex digit.
  const auto output = static_cast<uint32_t>(std::stoul(listing->substr(at + 12), nullptr, 16));
  const std::optional<uint32_t> crtc = x11_output_crtc(output);
  ASSERT_TRUE(crtc);
  // Zero would mean an output that drives no CRTC, as with kOff.
  EXPECT_NE(*crtc, 0u);
  EXPECT_FALSE(x11_output_crtc(output + 1000));  // no such output
  // Its native_id is 0, not the output's number, so the monitor can be found only through the CRTC
  // that the server reports.
  const MonitorInfo driven = monitor("driven", 640, 640, 0, *crtc);
  // The current monitor is left, so a failed lookup would fall back to "left" and not pass by
  // chance.
  const auto chosen = choose_overlay_monitor(
      Backend::x11, {kLeft, driven}, kLeft,
      {OverlayScreen::NativeId{MonitorIdKind::x11_output, output}}, std::nullopt);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "driven");
}

TEST(ChooseOverlayMonitor, AsksTheXServerWhereThePointerIs) {
  auto server = testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  // x 1000 lies within right's 640 to 1279, while the current monitor passed below is left.
  ASSERT_TRUE(testkit::run_x11_tool(server->display(), "xdotool", {"mousemove", "1000", "500"}));
  auto chosen = choose_overlay_monitor(Backend::x11, {kLeft, kRight}, kLeft,
                                       {OverlayScreen::Pointer{}}, std::nullopt);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->name, "right");
  // A point the caller gives wins over the pointer.
  chosen = choose_overlay_monitor(Backend::x11, {kLeft, kRight}, kRight, {OverlayScreen::Pointer{}},
                                  PhysicalPosition{10, 10});
  // The pointer is still at x 1000 and the current monitor is right, so only the given point can
  // lead to left.
  EXPECT_EQ(chosen->name, "left");
}

}  // namespace
}  // namespace kiv::window
