#pragma once
// UI-thread state lent to one caller at a time. A borrow taken while another
// is alive means the state was re-entered from inside a call that holds it
// (a callback, a windowing call): a programming error that stops the program.

#include <cstdio>
#include <cstdlib>

namespace oskel {

template <class T>
class ExclusiveBorrow {
 public:
  ExclusiveBorrow(T& value, bool& borrowed, const char* what) : m_value(value), m_flag(borrowed) {
    if (m_flag) {
      std::fprintf(stderr, "oskel: %s already borrowed\n", what);
      std::abort();
    }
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

}  // namespace oskel
