#pragma once
// The UI thread's motion clock for code that builds state outside a frame:
// a builder that starts an animation while it makes application or story
// state reads the time and step here. The playground sets it to its own
// clock around every state it builds, so what a fresh state starts runs on
// the same clock the stage is drawn with.

namespace oskel {

struct ThreadMotionClock {
  double time = 0;           // seconds
  double step = 1.0 / 60.0;  // seconds per frame

  bool operator==(const ThreadMotionClock&) const = default;
};

// The clock of the calling thread.
ThreadMotionClock thread_motion_clock();

// Sets the calling thread's clock for the life of the scope and puts the
// one before it back at the end, so nested builds restore in order.
class ScopedThreadMotionClock {
 public:
  explicit ScopedThreadMotionClock(ThreadMotionClock clock);
  ~ScopedThreadMotionClock();
  ScopedThreadMotionClock(const ScopedThreadMotionClock&) = delete;
  ScopedThreadMotionClock& operator=(const ScopedThreadMotionClock&) = delete;

 private:
  ThreadMotionClock m_previous;
};

}  // namespace oskel
