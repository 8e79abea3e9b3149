/*
 * Replaces the global new and delete so that each request bumps one process-wide atomic counter on
 * its way to malloc, and allocation_count reads it back. The throwing forms turn a null result
 * into std::bad_alloc, while the nothrow forms hand the null on. Deletes never lower the count.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* counted_malloc(std::size_t size) noexcept {
  // Relaxed order is enough because the counter guards no other data. Adding before malloc means a
  // failed request counts too.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which counted_new would take for exhausted memory.
  return std::malloc(size ? size : 1);
}

void* counted_new(std::size_t size) {
  if (void* p = counted_malloc(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

std::uint64_t kiv::bench::allocation_count() {
  return g_allocations.load(std::memory_order_relaxed);
}

// Every form goes to malloc and free, so the pairs always match; GCC cannot
// see that behind the replacements.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  return counted_new(size);
}
void* operator new[](std::size_t size) {
  return counted_new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_malloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_malloc(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
