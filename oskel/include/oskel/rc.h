#pragma once
// Rc<T>: a reference-counted pointer for records that live on the UI thread.
//
// std::shared_ptr counts atomically and cannot hand a record over when only
// weak references remain; element records need both a plain count (sharing
// costs one increment) and that move. The weak count follows the usual rule:
// all strong references together hold one weak reference, so a box with one
// strong and no weak holder has counts (1, 1).

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace oskel {

template <class T>
struct RcBox {
  uint32_t strong = 1;
  uint32_t weak = 1;
  alignas(T) unsigned char storage[sizeof(T)];

  T* value() { return std::launder(reinterpret_cast<T*>(storage)); }
};

template <class T>
class Weak;

template <class T>
class Rc {
 public:
  Rc() = default;
  Rc(const Rc& other) : m_box(other.m_box) {
    if (m_box) ++m_box->strong;
  }
  Rc(Rc&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
  Rc& operator=(Rc other) noexcept {
    std::swap(m_box, other.m_box);
    return *this;
  }
  ~Rc() { reset(); }

  template <class... Args>
  static Rc make(Args&&... args) {
    auto* box = new RcBox<T>;
    try {
      ::new (box->storage) T(std::forward<Args>(args)...);
    } catch (...) {
      delete box;
      throw;
    }
    return Rc(box);
  }

  void reset() {
    RcBox<T>* box = std::exchange(m_box, nullptr);
    if (!box) return;
    if (--box->strong == 0) {
      box->value()->~T();
      if (--box->weak == 0) delete box;
    }
  }

  explicit operator bool() const { return m_box != nullptr; }
  const T& operator*() const { return *m_box->value(); }
  const T* operator->() const { return m_box->value(); }
  const T* get() const { return m_box ? m_box->value() : nullptr; }

  uint32_t strong_count() const { return m_box ? m_box->strong : 0; }
  // Weak references only, without the one the strong references hold together.
  uint32_t weak_count() const { return m_box ? m_box->weak - 1 : 0; }
  bool same_as(const Rc& other) const { return m_box == other.m_box; }

  // Copy-on-write access: a record no other holder sees.
  //  1. unique, no weak references: in place;
  //  2. unique but weakly seen: the contents move to a new box, the weak
  //     holders are left with an empty one;
  //  3. shared: a new box holding a copy.
  friend T& make_mut(Rc& slot) {
    RcBox<T>* box = slot.m_box;
    if (box->strong == 1 && box->weak == 1) return *box->value();
    Rc fresh = box->strong == 1 ? Rc::make(std::move(*box->value())) : Rc::make(*box->value());
    slot = std::move(fresh);
    return *slot.m_box->value();
  }

  // Mutable access without the copy-on-write check, for the code that just made
  // the record and knows no one else holds it.
  T& unique_mut() { return *m_box->value(); }

 private:
  friend class Weak<T>;
  explicit Rc(RcBox<T>* box) : m_box(box) {}
  RcBox<T>* m_box = nullptr;
};

template <class T, class... Args>
Rc<T> make_rc(Args&&... args) {
  return Rc<T>::make(std::forward<Args>(args)...);
}

template <class T>
class Weak {
 public:
  Weak() = default;
  explicit Weak(const Rc<T>& strong) : m_box(strong.m_box) {
    if (m_box) ++m_box->weak;
  }
  Weak(const Weak& other) : m_box(other.m_box) {
    if (m_box) ++m_box->weak;
  }
  Weak(Weak&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
  Weak& operator=(Weak other) noexcept {
    std::swap(m_box, other.m_box);
    return *this;
  }
  ~Weak() {
    if (m_box && --m_box->weak == 0) delete m_box;
  }

  Rc<T> lock() const {
    if (!m_box || m_box->strong == 0) return {};
    ++m_box->strong;
    return Rc<T>(m_box);
  }
  bool expired() const { return !m_box || m_box->strong == 0; }

 private:
  RcBox<T>* m_box = nullptr;
};

}  // namespace oskel
