/*
 * Feeds a frame observer chosen start and end times and checks the notices its callable collects.
 * Lateness is the end less the start less the allowance, never below zero, and a frame without an
 * input time yields no notice. An observer also carries a call counter, a context and a word, and
 * one without a callable counts nothing.
 */
#include "oskel-app/frame_observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace oskel {
namespace {

TEST(FrameObserver, PresentedFramesReportHowLateTheyWere) {
  std::vector<FrameNotice> notices;
  FrameObserver observer{[&](const FrameNotice& n) { notices.push_back(n); }, nullptr, 0};
  const Instant start{std::chrono::milliseconds(1000)};
  // Without an input time there is nothing to report.
  notify_frame_presented(observer, std::nullopt, start, 16);
  EXPECT_TRUE(notices.empty());
  notify_frame_presented(observer, start, start + std::chrono::milliseconds(20), 16);
  // Early, and an end before the start: never late.
  notify_frame_presented(observer, start, start + std::chrono::milliseconds(5), 16);
  notify_frame_presented(observer, start, start - std::chrono::milliseconds(5), 16);
  notify_frame_observer_now(observer);
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].kind, FrameNoticeKind::presented);
  EXPECT_EQ(notices[0].time, start);
  // The frame took 20 ms against an allowance of 16, which leaves 4.
  EXPECT_DOUBLE_EQ(*notices[0].late_ms, 4);
  EXPECT_DOUBLE_EQ(*notices[0].allowance_ms, 16);
  EXPECT_DOUBLE_EQ(*notices[1].late_ms, 0);
  EXPECT_DOUBLE_EQ(*notices[2].late_ms, 0);
  EXPECT_EQ(notices[3].kind, FrameNoticeKind::counting);
  EXPECT_FALSE(notices[3].allowance_ms);
  // Three presented notices came before this one, so it reports 3; calls includes the counting
  // notice itself and ends at 4.
  EXPECT_EQ(notices[3].count, 3u);
  EXPECT_EQ(observer.calls, 4u);

  // The installer's context and word come back with every notice.
  auto context = std::make_shared<int>(7);
  FrameObserver carried{[&](const FrameNotice& n) { notices.push_back(n); }, context, 42};
  notices.clear();
  notify_frame_observer(carried, FrameNoticeKind::turn_ended, start);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, FrameNoticeKind::turn_ended);
  EXPECT_EQ(notices[0].context, context);
  EXPECT_EQ(notices[0].word, 42u);
  EXPECT_FALSE(notices[0].extra);
  EXPECT_FALSE(notices[0].late_ms);

  // No callable: nothing is counted.
  FrameObserver none;
  notify_frame_observer(none, FrameNoticeKind::turn_ended, start);
  notify_frame_observer_now(none);
  EXPECT_EQ(none.calls, 0u);
}

}  // namespace
}  // namespace oskel
