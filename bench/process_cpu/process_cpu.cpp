/*
 * Reads user plus system time through getrusage and turns the growth since a CpuSpan was made into
 * milliseconds per unit of work. The span must be made and reported on one thread, or the thread
 * figure compares two different clocks.
 */
#include "process_cpu.h"

#include <sys/resource.h>

namespace kiv::bench {

namespace {

double usage_seconds(int who) {
  rusage usage{};
  // A failed call counts as zero seconds.
  if (getrusage(who, &usage) != 0) return 0;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

double process_cpu_seconds() {
  return usage_seconds(RUSAGE_SELF);
}

double thread_cpu_seconds() {
  return usage_seconds(RUSAGE_THREAD);
}

CpuSpan::CpuSpan() : m_process(process_cpu_seconds()), m_thread(thread_cpu_seconds()) {}

void CpuSpan::report(benchmark::State& state, double units) const {
  const double per = units > 0 ? units : static_cast<double>(state.iterations());
  // With no units and no iterations there is nothing to divide by, so no counters are set.
  // Otherwise 0.25 s over 100 units reports 2.5 ms.
  if (!(per > 0)) return;
  state.counters["process_cpu_ms"] = (process_cpu_seconds() - m_process) * 1000 / per;
  state.counters["thread_cpu_ms"] = (thread_cpu_seconds() - m_thread) * 1000 / per;
}

}  // namespace kiv::bench
