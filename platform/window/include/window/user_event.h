#pragma once
// A value of any movable type that another thread sends into the event loop.

#include <memory>
#include <typeinfo>
#include <utility>

namespace kiv::window {

class UserEvent {
 public:
  UserEvent() = default;
  template <class T>
  static UserEvent of(T value) {
    UserEvent event;
    event.m_box = std::make_unique<Box<T>>(std::move(value));
    return event;
  }

  bool empty() const { return !m_box; }
  // The value when it is a T, else null.
  template <class T>
  T* as() {
    if (!m_box || m_box->type() != typeid(T)) return nullptr;
    return &static_cast<Box<T>*>(m_box.get())->value;
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual const std::type_info& type() const = 0;
  };
  template <class T>
  struct Box final : Base {
    explicit Box(T v) : value(std::move(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    T value;
  };
  std::unique_ptr<Base> m_box;
};

}  // namespace kiv::window
