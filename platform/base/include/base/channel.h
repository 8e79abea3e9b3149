#pragma once
// An unbounded multi-producer, single-consumer queue between threads.
//
// make_channel() gives one Receiver and one Sender; copy the Sender for more
// producers. The channel closes when the last Sender is gone, when a Sender
// calls close(), or when the Receiver is gone. Values sent before the close
// are still received; after that the Receiver sees `closed`, so a waiting
// thread learns that nobody will ever answer.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

namespace kiv {

enum class RecvError {
  empty,   // nothing queued yet (try_recv) or nothing came in time (recv_for)
  closed,  // nothing queued and nothing can come any more
};

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool closed = false;

  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_all();
  }
};

}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel();

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : m_state(other.m_state) { attach(); }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(const Sender& other) {
    if (this != &other) *this = Sender(other);
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    Sender moved(std::move(other));
    std::swap(m_state, moved.m_state);
    return *this;
  }
  ~Sender() { detach(); }

  // False when the channel is closed; the value is then dropped.
  bool send(T value) const {
    if (!m_state) return false;
    {
      std::lock_guard lock(m_state->mutex);
      if (m_state->closed) return false;
      m_state->queue.push_back(std::move(value));
    }
    m_state->ready.notify_one();
    return true;
  }

  // Closes the channel for every sender at once.
  void close() const {
    if (m_state) m_state->close();
  }

  bool is_closed() const {
    if (!m_state) return true;
    std::lock_guard lock(m_state->mutex);
    return m_state->closed;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();

  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {
    attach();
  }
  void attach() {
    if (!m_state) return;
    std::lock_guard lock(m_state->mutex);
    ++m_state->senders;
  }
  void detach() {
    if (!m_state) return;
    bool last = false;
    {
      std::lock_guard lock(m_state->mutex);
      last = --m_state->senders == 0;
    }
    if (last) m_state->close();
    m_state.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> m_state;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      if (m_state) m_state->close();
      m_state = std::move(other.m_state);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (m_state) m_state->close();
  }

  // Blocks until a value arrives or the channel is closed and drained.
  std::expected<T, RecvError> recv() {
    std::unique_lock lock(m_state->mutex);
    m_state->ready.wait(lock, [&] { return !m_state->queue.empty() || m_state->closed; });
    return take(lock);
  }

  std::expected<T, RecvError> try_recv() {
    std::unique_lock lock(m_state->mutex);
    return take(lock);
  }

  template <class Clock, class Duration>
  std::expected<T, RecvError> recv_until(std::chrono::time_point<Clock, Duration> deadline) {
    std::unique_lock lock(m_state->mutex);
    m_state->ready.wait_until(lock, deadline,
                              [&] { return !m_state->queue.empty() || m_state->closed; });
    return take(lock);
  }

  template <class Rep, class Period>
  std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    return recv_until(std::chrono::steady_clock::now() + timeout);
  }

  // Stops every sender; values already queued can still be received.
  void close() { m_state->close(); }

 private:
  friend std::pair<Sender<T>, Receiver<T>> make_channel<T>();

  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}

  std::expected<T, RecvError> take(std::unique_lock<std::mutex>&) {
    if (!m_state->queue.empty()) {
      T value = std::move(m_state->queue.front());
      m_state->queue.pop_front();
      return value;
    }
    return std::unexpected(m_state->closed ? RecvError::closed : RecvError::empty);
  }

  std::shared_ptr<detail::ChannelState<T>> m_state;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace kiv
