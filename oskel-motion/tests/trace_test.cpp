#include <gtest/gtest.h>

#include <cmath>

#include "oskel-motion/trace.h"

namespace oskel {
namespace {

TEST(Trace, ValuesAreRoundedToFourDecimalsHalvesAway) {
  MotionTrace trace;
  const struct {
    float in;
    double want;
  } cases[] = {{0.123456f, 0.1235}, {0.03125f, 0.0313}, {-0.03125f, -0.0313}, {2.0f, 2.0}};
  for (const auto& c : cases) {
    trace_channel(trace, "scroll", "position", c.in);
    EXPECT_EQ(*trace_find(trace, "scroll")->value, c.want) << c.in;
  }
  EXPECT_EQ(trace.channels.size(), 1u);
}

TEST(Trace, NonFiniteValuesAreDropped) {
  MotionTrace trace;
  trace_channel(trace, "new", "level", std::nanf(""));
  EXPECT_EQ(trace_find(trace, "new"), nullptr);
  trace_channel(trace, "old", "level", 0.5f);
  trace_channel(trace, "old", "bogus kind is not even looked at", INFINITY);
  EXPECT_EQ(*trace_find(trace, "old")->value, 0.5);
}

TEST(Trace, KindChangeAndLabelsClearDescribed) {
  MotionTrace trace;
  trace_channel(trace, "a", "position", 1.0f);
  trace.channels[0].described = 1;
  trace_channel(trace, "a", "phase", 1.0f);
  EXPECT_EQ(trace.channels[0].kind, "phase");
  EXPECT_EQ(trace.channels[0].described, 0);

  trace.channels[0].described = 1;
  trace_channel_clear(trace, "a");
  trace_channel_label(trace, "a", 2, "pt");
  EXPECT_FALSE(trace.channels[0].value.has_value());
  EXPECT_EQ(trace.channels[0].label->group, 2);
  EXPECT_EQ(trace.channels[0].described, 0);
  trace.channels[0].described = 1;
  trace_channel_label(trace, "a", 2, "pt");
  EXPECT_EQ(trace.channels[0].described, 1);  // same label: unchanged
  trace_channel_label(trace, "missing", 1, "ratio");
  trace_channel_clear(trace, "missing");
  EXPECT_EQ(trace.channels.size(), 1u);
  EXPECT_DEATH(trace_channel(trace, "b", "speed", 1.0f), "unknown trace channel kind");
}

TEST(Trace, JsonQuoteEscapes) {
  EXPECT_EQ(json_quote("a\"b\\\n\x01"), "\"a\\\"b\\\\\\n\\u0001\"");
  EXPECT_EQ(json_quote("\t\x7f\xc3\xa9"), "\"\\u0009\x7f\xc3\xa9\"");
}

}  // namespace
}  // namespace oskel
