#pragma once
// Callback<R(A...)>: a shared callable with a plain reference count, one
// allocation holding the count and the captured values. Elements and retained
// nodes hold handlers by reference; copying an element shares the callable and
// never copies what it captured. A call reads the captures, never consumes them.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace oskel {

template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
 public:
  Callback() = default;

  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback>>>
  explicit Callback(F&& f) : m_box(new Box<std::decay_t<F>>(std::forward<F>(f))) {}

  Callback(const Callback& other) : m_box(other.m_box) {
    if (m_box) ++m_box->refs;
  }
  Callback(Callback&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
  Callback& operator=(Callback other) noexcept {
    std::swap(m_box, other.m_box);
    return *this;
  }
  ~Callback() { reset(); }

  void reset() {
    BoxBase* box = std::exchange(m_box, nullptr);
    if (box && --box->refs == 0) box->destroy(box);
  }

  R operator()(A... args) const { return m_box->invoke(m_box, std::forward<A>(args)...); }

  explicit operator bool() const { return m_box != nullptr; }
  uint32_t use_count() const { return m_box ? m_box->refs : 0; }
  bool same_as(const Callback& other) const { return m_box == other.m_box; }

 private:
  struct BoxBase {
    uint32_t refs = 1;
    R (*invoke)(BoxBase*, A...);
    void (*destroy)(BoxBase*);
  };
  template <class F>
  struct Box : BoxBase {
    F f;
    explicit Box(F&& fn) : BoxBase{1, &call, &free}, f(std::move(fn)) {}
    explicit Box(const F& fn) : BoxBase{1, &call, &free}, f(fn) {}
    static R call(BoxBase* base, A... args) {
      return static_cast<Box*>(base)->f(std::forward<A>(args)...);
    }
    static void free(BoxBase* base) { delete static_cast<Box*>(base); }
  };

  BoxBase* m_box = nullptr;
};

}  // namespace oskel
