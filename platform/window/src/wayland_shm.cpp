/*
 * Copies an array of pixels into an anonymous memory file and wraps that file in a wl_buffer. The
 * argument checks and the system calls all come before the first Wayland request, so a failure
 * among them leaves nothing behind on the connection.
 */
#include "wayland_shm.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "base/unique_fd.h"

namespace kiv::window::detail {

Result<wl_buffer*> make_shm_buffer(const WaylandShared& shared, uint32_t width, uint32_t height,
                                   std::span<const uint32_t> argb) {
  if (!shared.shm) return fail(ErrorKind::unsupported, "the Wayland compositor offers no wl_shm");
  // The cap keeps the sizes in range: 16384 × 16384 × 4 is 2^30 bytes, which fits the int32_t
  // casts below.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
      argb.size() != static_cast<size_t>(width) * height)
    return fail(ErrorKind::invalid_input, "the pixel buffer does not match its size");
  size_t bytes = argb.size() * 4;
  UniqueFd fd(memfd_create("kiv-shm", MFD_CLOEXEC));
  if (!fd) return fail(ErrorKind::io, std::string("memfd_create: ") + std::strerror(errno));
  if (ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0)
    return fail(ErrorKind::io, std::string("ftruncate: ") + std::strerror(errno));
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (memory == MAP_FAILED)
    return fail(ErrorKind::io, std::string("mmap: ") + std::strerror(errno));
  std::memcpy(memory, argb.data(), bytes);
  munmap(memory, bytes);
  wl_shm_pool* pool = wl_shm_create_pool(shared.shm, fd.get(), static_cast<int32_t>(bytes));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                static_cast<int32_t>(width * 4), WL_SHM_FORMAT_ARGB8888);
  // A buffer keeps its pool's storage alive, so the pool object can go at once.
  wl_shm_pool_destroy(pool);
  return buffer;
}

}  // namespace kiv::window::detail
