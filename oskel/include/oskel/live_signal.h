#pragma once
// Live signals: values that any thread may change and that windows show
// without a commit. A producer stores a new value and notifies; the windows
// subscribed to the signal are woken and sample it at their next frame.
//
// Producers never wait: the value is one 128-bit word swapped atomically, and
// the subscription list only ever grows at its head by compare-and-swap.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace oskel {

struct alignas(16) LiveValue {
  float v[4] = {0, 0, 0, 0};
  // Bit for bit: a stored NaN equals itself, +0 and -0 differ.
  bool same_bits(const LiveValue& other) const;
};

// A window's waker: its wake target posts a live-wake event for the window.
struct LiveWaker {
  std::function<void()> wake_target;
  std::atomic<uint8_t> pending{0};
  std::atomic<uint8_t> active{0};
};

// One window's subscription to one signal. Held by the signal's list and by
// the window; counted atomically because producers walk the list.
struct LiveSubscription {
  std::atomic<uint32_t> refs{1};
  std::weak_ptr<LiveWaker> waker;
  uint64_t signal_id = 0;
  std::atomic<uint8_t> mark{1};
  LiveSubscription* next = nullptr;
};

class SubscriptionRef {
 public:
  SubscriptionRef() = default;
  explicit SubscriptionRef(LiveSubscription* adopted) : m_sub(adopted) {}
  SubscriptionRef(const SubscriptionRef& other);
  SubscriptionRef(SubscriptionRef&& other) noexcept : m_sub(std::exchange(other.m_sub, nullptr)) {}
  SubscriptionRef& operator=(SubscriptionRef other) noexcept {
    std::swap(m_sub, other.m_sub);
    return *this;
  }
  ~SubscriptionRef();
  LiveSubscription* operator->() const { return m_sub; }
  LiveSubscription* get() const { return m_sub; }

 private:
  LiveSubscription* m_sub = nullptr;
};

// Referenced weakly from first-seen lists; owned by the window runtime.
struct FirstSeenKey {};

class LiveSignal {
 public:
  static constexpr uint8_t kBlend = 1;

  // A signal starting at `value`. With a blend duration above 0, readers move
  // from `previous` to the value over that many seconds after they first meet it.
  static std::shared_ptr<LiveSignal> make(LiveValue value = {});
  static std::shared_ptr<LiveSignal> make_blend(LiveValue previous, LiveValue value,
                                                double duration);

  LiveSignal(const LiveSignal&) = delete;
  LiveSignal& operator=(const LiveSignal&) = delete;
  ~LiveSignal();

  // One 128-bit atomic load.
  LiveValue load() const;
  // One 128-bit atomic swap; answers whether the stored word changed.
  bool swap(LiveValue value);

  uint8_t flags() const { return m_flags; }
  const LiveValue& previous() const { return m_previous; }
  double duration() const { return m_duration; }
  uint64_t id() const { return m_id; }

  // The head of the subscription list (entries are never unlinked).
  LiveSubscription* subscriptions() const {
    return m_subscriptions.load(std::memory_order_acquire);
  }
  // Pushes at the head; the list takes over the reference.
  void push_subscription(LiveSubscription* sub);

  struct FirstSeen {
    std::weak_ptr<FirstSeenKey> key;
    double time = 0;
  };
  std::mutex first_seen_lock;
  std::vector<FirstSeen> first_seen;

 private:
  LiveSignal(uint8_t flags, LiveValue previous, LiveValue value, double duration);

  uint8_t m_flags = 0;
  LiveValue m_previous;
  double m_duration = 0;
  alignas(16) mutable LiveValue m_value;
  uint64_t m_id = 0;
  std::atomic<LiveSubscription*> m_subscriptions{nullptr};
};

// Tells every subscribed, still-living window that the signal changed. The
// window whose pending byte this turns on is woken when it is shown.
void live_notify(const LiveSignal& signal);
// Producer side in one call: swap, and notify only when the word changed.
bool live_set(LiveSignal& signal, LiveValue value);

// The frame time at which this window first met the signal (stored now when
// it had not yet); entries of windows that are gone are dropped.
double live_register(LiveSignal& signal, const std::shared_ptr<FirstSeenKey>& key, double now);

// The window's subscription for the signal, marked wanted; made and pushed
// onto the signal's list when the window has none.
SubscriptionRef live_subscribe(LiveSignal& signal, const std::shared_ptr<LiveWaker>& waker);

// Showing and hiding a window: whichever of (change, show) comes second wakes it.
void live_waker_show(LiveWaker& waker);
void live_waker_hide(LiveWaker& waker);

// Live text: a lock-protected shared string whose stamp is the signal's value.
struct TextCell {
  std::mutex lock;
  std::shared_ptr<const std::string> text = std::make_shared<const std::string>();
  uint64_t serial = 0;
};

// Producer side of live text: replaces the text, stamps the signal, notifies.
void live_text_set(TextCell& cell, LiveSignal& signal, std::string text);

// Content a producer rewrites in place (an image, a pixel buffer); the paint
// build reads it, the element only carries the handle.
struct ContentCell {
  virtual ~ContentCell() = default;
};

}  // namespace oskel
