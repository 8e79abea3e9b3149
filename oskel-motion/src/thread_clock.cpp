#include "oskel-motion/thread_clock.h"

namespace oskel {

namespace {

// One per thread: builders on the UI thread read it; no other thread's
// builds can see a value set there.
thread_local ThreadMotionClock t_clock;

}  // namespace

ThreadMotionClock thread_motion_clock() {
  return t_clock;
}

ScopedThreadMotionClock::ScopedThreadMotionClock(ThreadMotionClock clock) : m_previous(t_clock) {
  t_clock = clock;
}

ScopedThreadMotionClock::~ScopedThreadMotionClock() {
  t_clock = m_previous;
}

}  // namespace oskel
