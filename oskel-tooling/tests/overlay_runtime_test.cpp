// The overlay runtime of "--keys" and "--pointer": when it is built, what it
// logs, and the media clock it starts.
#include "oskel-tooling/overlay_runtime.h"

#include <gtest/gtest.h>

#include "oskel-platform/media_clock.h"

namespace oskel {
namespace {

// Runs overlay_runtime through the four pairings of captions and ripples, since either one alone
// is enough to build it. The clock is set to 7.5 before each call, so a restart to 0 can be told
// from a clock left alone.
TEST(OverlayRuntime, BuiltForCaptionsOrRipplesWithTheMediaClockAtZero) {
  struct Case {
    std::optional<KeysCorner> keys;
    bool pointer;
    bool built, captions, ripples;
  };
  for (const Case c : {Case{std::nullopt, false, false, false, false},
                       Case{KeysCorner::bottom_right, false, true, true, false},
                       Case{std::nullopt, true, true, false, true},
                       Case{KeysCorner::bottom, true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.keys.has_value() << c.pointer);
    ToolingOptions options;
    options.keys = c.keys;
    options.pointer = c.pointer;
    options.keys_theme = KeysTheme::dark;
    set_media_clock(7.5);
    const std::optional<WindowRuntimeCore> runtime = overlay_runtime(options, 300, 200, 2);
    ASSERT_EQ(runtime.has_value(), c.built);
    if (!c.built) {
      EXPECT_EQ(media_clock(), 7.5);  // nothing built, nothing restarted
      continue;
    }
    EXPECT_EQ(media_clock(), 0.0);
    EXPECT_EQ(runtime->tooling.key_captions.has_value(), c.captions);
    EXPECT_EQ(runtime->tooling.pointer_ripples.has_value(), c.ripples);
    // Ripples without captions leave the corner at 0, while the theme below is expected to be 1 in
    // that case too.
    EXPECT_EQ(runtime->tooling.keys_corner, c.keys ? static_cast<uint8_t>(*c.keys) : 0);
    EXPECT_EQ(runtime->tooling.keys_theme, 1);
  }
  // The clock outlives the test, so it is unset here to keep the last 0 from reaching tests that
  // run later.
  set_media_clock(std::nullopt);
}

}  // namespace
}  // namespace oskel
