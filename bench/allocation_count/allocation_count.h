#pragma once
// How often a benchmarked path allocates. A benchmark that links
// bench_allocation_count has its global new and delete replaced by ones that
// count; read the count before and after the path and take the difference.

#include <cstdint>

namespace kiv::bench {

// Allocations made so far through every plain, array and nothrow form of
// new, on every thread.
std::uint64_t allocation_count();

}  // namespace kiv::bench
