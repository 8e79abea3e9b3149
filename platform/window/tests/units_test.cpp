#include <gtest/gtest.h>

#include <cstdlib>

#include "../src/key_tables.h"
#include "../src/library.h"
#include "../src/x11_xdnd.h"
#include "window/activation.h"
#include "window/geometry.h"
#include "window/keyboard.h"

namespace kiv::window {
namespace {

TEST(KeyCodes, KeepTheNumberingOtherTablesRelyOn) {
  struct Case {
    KeyCode code;
    int number;
  } cases[] = {
      {KeyCode::KeyA, 19},        {KeyCode::KeyZ, 44},         {KeyCode::Digit0, 5},
      {KeyCode::AltLeft, 50},     {KeyCode::AltRight, 51},     {KeyCode::CapsLock, 53},
      {KeyCode::ControlLeft, 55}, {KeyCode::ControlRight, 56}, {KeyCode::Enter, 57},
      {KeyCode::SuperLeft, 58},   {KeyCode::SuperRight, 59},   {KeyCode::ShiftLeft, 60},
      {KeyCode::ShiftRight, 61},  {KeyCode::Space, 62},        {KeyCode::Tab, 63},
      {KeyCode::Escape, 114},     {KeyCode::Fn, 115},          {KeyCode::F1, 159},
      {KeyCode::F24, 182},
  };
  for (auto c : cases) EXPECT_EQ(static_cast<int>(c.code), c.number) << key_code_name(c.code);
  EXPECT_EQ(key_code_name(KeyCode::Escape), "Escape");
  EXPECT_EQ(key_code_name(KeyCode::F35), "F35");
  EXPECT_EQ(named_key_name(NamedKey::F35), "F35");
}

TEST(KeyCodes, EvdevCodesMapToPhysicalKeys) {
  EXPECT_EQ(detail::key_code_from_evdev(1), KeyCode::Escape);
  EXPECT_EQ(detail::key_code_from_evdev(30), KeyCode::KeyA);
  EXPECT_EQ(detail::key_code_from_evdev(97), KeyCode::ControlRight);
  EXPECT_EQ(detail::key_code_from_evdev(125), KeyCode::SuperLeft);
  EXPECT_EQ(detail::key_code_from_evdev(0), std::nullopt);
  EXPECT_EQ(detail::key_code_from_evdev(9999), std::nullopt);
}

TEST(Geometry, LogicalSizesRoundHalfAwayFromZero) {
  EXPECT_EQ(to_physical(LogicalSize{420, 400}, 1.5), (PhysicalSize{630, 600}));
  EXPECT_EQ(to_physical(LogicalSize{100.3, 0.25}, 1.5), (PhysicalSize{150, 0}));
  EXPECT_EQ(to_physical(LogicalSize{0.5, 1.5}, 1), (PhysicalSize{1, 2}));
  EXPECT_EQ(to_physical(LogicalSize{-5, 1e12}, 1), (PhysicalSize{0, 4294967295u}));
  EXPECT_EQ(to_physical(PhysicalSize{7, 9}, 2), (PhysicalSize{7, 9}));
  EXPECT_EQ(to_physical(LogicalSize{10, 10}, 0), (PhysicalSize{10, 10}));
  EXPECT_EQ(to_logical(PhysicalSize{300, 150}, 2), (LogicalSize{150, 75}));
}

TEST(UriList, KeepsLocalFilesOnly) {
  struct Case {
    const char* list;
    std::vector<std::string> paths;
  } cases[] = {
      {"file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n", {"/tmp/a.txt", "/tmp/b.txt"}},
      {"file:///tmp/with%20space%2Fslash", {"/tmp/with space/slash"}},
      {"# comment\nfile://localhost/x\n\n", {"/x"}},
      {"file://otherhost/x\nhttps://example.org/\nfile:relative", {}},
      {"FILE:///upper\r\n", {"/upper"}},
      {"file:///bad%2", {"/bad%2"}},
      {"file:///nul%00byte", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::paths_from_uri_list(c.list), c.paths) << c.list;
}

TEST(ActivationToken, IsReadOnceAndRemovedFromTheEnvironment) {
  setenv("DESKTOP_STARTUP_ID", "x11-token", 1);
  setenv("XDG_ACTIVATION_TOKEN", "wayland-token", 1);
  EXPECT_EQ(take_activation_token(Backend::x11), "x11-token");
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
  EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
  EXPECT_EQ(take_activation_token(Backend::x11), std::nullopt);

  setenv("XDG_ACTIVATION_TOKEN", "wayland-token", 1);
  EXPECT_EQ(take_activation_token(Backend::wayland), "wayland-token");
  setenv("DESKTOP_STARTUP_ID", "", 1);
  EXPECT_EQ(take_activation_token(Backend::x11), std::nullopt);
}

TEST(Libraries, MissingOnesAndSymbolsAreNamed) {
  auto missing = detail::Library::open("libkiv-no-such-library.so.1");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message.rfind("could not load libkiv-no-such-library.so.1: ", 0), 0u);

  auto xlib = detail::Library::open("libX11.so.6");
  ASSERT_TRUE(xlib) << xlib.error().message;
  auto symbol = xlib->symbol("XNoSuchFunction");
  ASSERT_FALSE(symbol);
  EXPECT_EQ(symbol.error().message, "libX11.so.6 lacks the symbol XNoSuchFunction");
  EXPECT_TRUE(xlib->symbol("XOpenDisplay"));
}

}  // namespace
}  // namespace kiv::window

namespace kiv::window::detail {
double scale_from_resources(const char* resources);
namespace {

TEST(Scale, ComesFromXftDpi) {
  EXPECT_EQ(scale_from_resources(nullptr), 1);
  EXPECT_EQ(scale_from_resources("Xft.antialias:\t1\nXft.dpi:\t192\n"), 2);
  EXPECT_EQ(scale_from_resources("Xft.dpi: 120"), 1.25);
  EXPECT_EQ(scale_from_resources("Xft.dpi:\tlots\n"), 1);
  EXPECT_EQ(scale_from_resources("Xft.dpi:\t-96\n"), 1);
  EXPECT_EQ(scale_from_resources("Xft.dpis:\t192\n"), 1);
}

}  // namespace
}  // namespace kiv::window::detail

#include "../src/scroll_tracker.h"

namespace kiv::window::detail {
namespace {

TEST(ScrollTracker, TurnsValuatorChangesIntoNotches) {
  ScrollTracker tracker;
  tracker.set_axes(7, {{2, true, 15}, {3, false, 10}});
  // The first report only sets the base.
  EXPECT_EQ(tracker.motion(7, {{0, 100}, {2, 300}, {3, 50}}), std::nullopt);
  EXPECT_EQ(tracker.motion(7, {{2, 330}}), (std::pair{0.0, -2.0}));  // down two notches
  EXPECT_EQ(tracker.motion(7, {{2, 322.5}, {3, 45}}), (std::pair{0.5, 0.5}));
  EXPECT_EQ(tracker.motion(7, {{0, 5}}), std::nullopt);  // pointer motion only
  EXPECT_EQ(tracker.motion(8, {{2, 1}}), std::nullopt);  // unknown device
  tracker.reset();
  EXPECT_EQ(tracker.motion(7, {{2, 1000}}), std::nullopt);
  EXPECT_EQ(tracker.motion(7, {{2, 985}}), (std::pair{0.0, 1.0}));
}

}  // namespace
}  // namespace kiv::window::detail

#include "../src/loop_timing.h"

namespace kiv::window::detail {
namespace {

TEST(LoopTiming, SleepsUntilTheEarliestInstantRoundedUp) {
  using namespace std::chrono_literals;
  const LoopClock::time_point now{1000s};
  struct Case {
    ControlFlow flow;
    std::optional<LoopClock::time_point> wakeup;
    bool work_ready;
    int timeout_ms;
  } cases[] = {
      {ControlFlow::wait(), std::nullopt, false, -1},
      {ControlFlow::wait(), std::nullopt, true, 0},
      {ControlFlow::poll(), now + 5s, false, 0},
      {ControlFlow::wait_until(now + 1500us), std::nullopt, false, 2},
      {ControlFlow::wait_until(now + 30ms), now + 10ms, false, 10},
      {ControlFlow::wait_until(now + 10ms), now + 30ms, false, 10},
      {ControlFlow::wait(), now + 25ms, false, 25},
      {ControlFlow::wait_until(now - 1s), std::nullopt, false, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(wait_timeout_ms(c.flow, c.wakeup, c.work_ready, now), c.timeout_ms) << i;
  }
  EXPECT_EQ(start_cause(ControlFlow::poll(), now), StartCause::poll);
  EXPECT_EQ(start_cause(ControlFlow::wait(), now), StartCause::wait_cancelled);
  EXPECT_EQ(start_cause(ControlFlow::wait_until(now), now), StartCause::resume_time_reached);
  EXPECT_EQ(start_cause(ControlFlow::wait_until(now + 1ms), now), StartCause::wait_cancelled);
}

}  // namespace
}  // namespace kiv::window::detail

#include <algorithm>
#include <new>
#include <span>

#include "../src/clipboard_bytes.h"
#include "window/clipboard.h"

namespace kiv::window {
namespace {

bool holds(std::span<const unsigned char> memory, std::string_view text) {
  return std::search(memory.begin(), memory.end(), text.begin(), text.end()) != memory.end();
}

// A short text sits in the string's own buffer, so a move copies it out and
// leaves it behind in the husk; the husk must not keep it once it is gone.
TEST(ClipboardWipe, AnOfferLeavesNoCopyOfItsTextBehind) {
  constexpr std::string_view kSecret = "a-pass";
  alignas(ClipboardOffer) unsigned char storage[sizeof(ClipboardOffer)];
  auto* husk = new (storage) ClipboardOffer;
  husk->text.emplace(kSecret.substr(1));
  husk->html.emplace(kSecret.substr(1));
  {
    ClipboardOffer taken(std::move(*husk));
    EXPECT_EQ(taken.text, kSecret.substr(1));
  }
  husk->~ClipboardOffer();
  EXPECT_FALSE(holds(storage, kSecret.substr(2)));
}

TEST(ClipboardWipe, HeldBytesWipeWhatTheirMoveLeaves) {
  constexpr std::string_view kSecret = "pass-word";
  std::string source(kSecret);
  // The short string lives inside the object itself, so its bytes are what a
  // move leaves behind; they are read through an address taken beforehand.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&source);
  {
    detail::WipedBytes held(std::move(source));
    EXPECT_EQ(held.bytes, kSecret);
  }
  EXPECT_FALSE(holds({bytes, sizeof(std::string)}, kSecret.substr(1)));
}

}  // namespace
}  // namespace kiv::window
