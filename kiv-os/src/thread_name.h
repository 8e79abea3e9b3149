#pragma once
// Names the calling thread for debuggers and `ps`; Linux keeps 15 bytes.

#include <pthread.h>

#include <string>
#include <string_view>

namespace kiv::os::detail {

inline void name_this_thread(std::string_view name) {
  const std::string kept(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace kiv::os::detail
