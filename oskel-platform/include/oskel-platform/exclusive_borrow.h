#pragma once
// UI-thread state lent to one caller at a time. A borrow taken while another
// is alive means the state was re-entered from inside a call that holds it
// (a callback, a windowing call): a programming error that stops the program.

#include <memory>
#include <string>
#include <vector>

#include "oskel-motion/stop.h"

namespace oskel {

template <class T>
class ExclusiveBorrow {
 public:
  ExclusiveBorrow(T& value, bool& borrowed, const char* what) : m_value(value), m_flag(borrowed) {
    if (m_flag) misuse_stop(std::string(what) + " already borrowed");
    m_flag = true;
  }
  ~ExclusiveBorrow() { m_flag = false; }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;

  T& operator*() const { return m_value; }
  T* operator->() const { return &m_value; }

 private:
  T& m_value;
  bool& m_flag;
};

// The members of a list of weak handles that are still alive, in their
// order; the dead ones leave the list.
template <class T>
std::vector<std::shared_ptr<T>> live_members(std::vector<std::weak_ptr<T>>& list) {
  std::erase_if(list, [](const std::weak_ptr<T>& member) { return member.expired(); });
  std::vector<std::shared_ptr<T>> live;
  for (const auto& weak : list)
    if (auto strong = weak.lock()) live.push_back(std::move(strong));
  return live;
}

}  // namespace oskel
