#pragma once
// CPU time of the whole process beside the calling thread's. Google
// Benchmark's "CPU" column counts the calling thread only, so work that a
// software GPU driver (lavapipe) does on its own threads never shows there;
// these counters put both side by side.

#include <benchmark/benchmark.h>

namespace kiv::bench {

// User plus system seconds of every thread of the process (getrusage
// RUSAGE_SELF), and of the calling thread alone (RUSAGE_THREAD).
double process_cpu_seconds();
double thread_cpu_seconds();

// Started when made; `report` adds "process_cpu_ms" and "thread_cpu_ms"
// per iteration (or per `units` when given, e.g. per typed key).
class CpuSpan {
 public:
  CpuSpan();
  void report(benchmark::State& state, double units = 0) const;

 private:
  double m_process = 0;
  double m_thread = 0;
};

}  // namespace kiv::bench
