/*
 * Holds 128-bit values that can be read and replaced without a lock, and wakes the windows that
 * subscribed to them. live_set swaps the value and, only if its bits changed, lets live_notify
 * walk the signal's subscription list, raise pending on the wakers of marked entries and call
 * those that are active. List nodes are counted: one reference belongs to the list until the
 * signal dies, the others to SubscriptionRef holders.
 */
#include "oskel/live_signal.h"

#include <cstring>

#include "oskel-motion/stop.h"

namespace oskel {

namespace {

std::atomic<uint64_t> g_next_signal_id{1};

#if defined(__x86_64__) && defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
// cmpxchg16b, inlined: lock-free on every x86-64 processor this program runs on.
using Word = unsigned __int128;

Word to_word(const LiveValue& v) {
  Word w;
  std::memcpy(&w, v.v, sizeof w);
  return w;
}
LiveValue from_word(Word w) {
  LiveValue v;
  std::memcpy(v.v, &w, sizeof w);
  return v;
}
// cmpxchg16b requires a 16-byte aligned operand, so LiveValue must keep that alignment.
Word* word_of(LiveValue& v) {
  return reinterpret_cast<Word*>(&v);
}

// Comparing with 0 and storing 0 never alters the slot, but returns all 16 bytes as one atomic
// read. The instruction still needs writable memory.
LiveValue atomic_load(LiveValue& slot) {
  return from_word(__sync_val_compare_and_swap(word_of(slot), Word{0}, Word{0}));
}
LiveValue atomic_swap(LiveValue& slot, LiveValue value) {
  Word* target = word_of(slot);
  Word want = to_word(value);
  Word seen = __sync_val_compare_and_swap(target, Word{0}, Word{0});
  // A failed exchange returns the current value, which becomes the next guess.
  for (;;) {
    Word got = __sync_val_compare_and_swap(target, seen, want);
    if (got == seen) return from_word(seen);
    seen = got;
  }
}
#else
#error "live signals need a lock-free 128-bit compare-and-swap on this processor"
#endif

}  // namespace

bool LiveValue::same_bits(const LiveValue& other) const {
  return std::memcmp(v, other.v, sizeof v) == 0;
}

SubscriptionRef::SubscriptionRef(const SubscriptionRef& other) : m_sub(other.m_sub) {
  if (m_sub) m_sub->refs.fetch_add(1, std::memory_order_relaxed);
}

SubscriptionRef::~SubscriptionRef() {
  // The acquire half lets the last holder see the others' writes before it deletes.
  if (m_sub && m_sub->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_sub;
}

LiveSignal::LiveSignal(uint8_t flags, LiveValue previous, LiveValue value, double duration)
    : m_flags(flags),
      m_previous(previous),
      m_duration(duration),
      m_value(value),
      m_id(g_next_signal_id.fetch_add(1, std::memory_order_relaxed)) {}

std::shared_ptr<LiveSignal> LiveSignal::make(LiveValue value) {
  return std::shared_ptr<LiveSignal>(new LiveSignal(0, value, value, 0));
}

std::shared_ptr<LiveSignal> LiveSignal::make_blend(LiveValue previous, LiveValue value,
                                                   double duration) {
  return std::shared_ptr<LiveSignal>(new LiveSignal(kBlend, previous, value, duration));
}

LiveSignal::~LiveSignal() {
  LiveSubscription* sub = m_subscriptions.load(std::memory_order_acquire);
  while (sub) {
    // next is read first, because dropping the list's reference may delete sub.
    LiveSubscription* next = sub->next;
    SubscriptionRef release(sub);
    sub = next;
  }
}

LiveValue LiveSignal::load() const {
  return atomic_load(m_value);
}

bool LiveSignal::swap(LiveValue value) {
  return !atomic_swap(m_value, value).same_bits(value);
}

void LiveSignal::push_subscription(LiveSubscription* sub) {
  LiveSubscription* head = m_subscriptions.load(std::memory_order_relaxed);
  // A failed exchange reloads head, so next is set again in each round. The release order
  // publishes sub's fields along with the pointer.
  do {
    sub->next = head;
  } while (!m_subscriptions.compare_exchange_weak(head, sub, std::memory_order_release,
                                                  std::memory_order_relaxed));
}

void live_notify(const LiveSignal& signal) {
  for (LiveSubscription* sub = signal.subscriptions(); sub; sub = sub->next) {
    if (!sub->mark.load(std::memory_order_acquire)) continue;
    std::shared_ptr<LiveWaker> waker = sub->waker.lock();
    if (!waker) continue;
    // Sequentially consistent: a racing show sees the pending mark or this
    // sees the active byte, so the window is never left asleep.
    if (waker->pending.exchange(1)) continue;
    if (waker->active.load() && waker->wake_target) waker->wake_target();
  }
}

bool live_set(LiveSignal& signal, LiveValue value) {
  if (!signal.swap(value)) return false;
  live_notify(signal);
  return true;
}

// Returns the time of the key's first call: registered at 5.0, a call at 5.2 still gets 5.0.
// Expired keys are dropped first, so they do not pile up in the list.
double live_register(LiveSignal& signal, const std::shared_ptr<FirstSeenKey>& key, double now) {
  std::lock_guard lock(signal.first_seen_lock);
  std::erase_if(signal.first_seen, [](const LiveSignal::FirstSeen& e) { return e.key.expired(); });
  for (const LiveSignal::FirstSeen& entry : signal.first_seen)
    if (entry.key.lock() == key) return entry.time;
  signal.first_seen.push_back({key, now});
  return now;
}

// A node with the same waker is marked and used again, so a window that comes back does not
// lengthen the list.
SubscriptionRef live_subscribe(LiveSignal& signal, const std::shared_ptr<LiveWaker>& waker) {
  for (LiveSubscription* sub = signal.subscriptions(); sub; sub = sub->next) {
    if (sub->waker.lock() != waker) continue;
    sub->mark.store(1, std::memory_order_release);
    sub->refs.fetch_add(1, std::memory_order_relaxed);
    return SubscriptionRef(sub);
  }
  auto* sub = new LiveSubscription;
  sub->waker = waker;
  sub->signal_id = signal.id();
  sub->refs.store(2, std::memory_order_relaxed);  // the signal's list and the window
  signal.push_subscription(sub);
  return SubscriptionRef(sub);
}

void live_waker_show(LiveWaker& waker) {
  // Only a change from hidden to shown wakes; pending stays set for live_take_pending.
  if (waker.active.exchange(1)) return;
  if (waker.pending.load() && waker.wake_target) waker.wake_target();
}

void live_waker_hide(LiveWaker& waker) {
  waker.active.store(0, std::memory_order_release);
}

void live_text_set(TextCell& cell, LiveSignal& signal, std::string text) {
  uint64_t serial;
  {
    std::lock_guard lock(cell.lock);
    cell.text = std::make_shared<const std::string>(std::move(text));
    serial = ++cell.serial;
  }
  LiveValue stamp;
  std::memcpy(stamp.v, &serial, sizeof serial);
  // The stamp goes out after the text is stored, so whoever sees a new serial finds text at least
  // that new.
  live_set(signal, stamp);
}

}  // namespace oskel
