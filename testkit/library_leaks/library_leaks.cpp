// Linked into test programs that run system libraries which keep allocations
// for the life of the process. There can be only one suppression list per
// program, so every such library is named here, with the reason.
//
// Lavapipe (and the LLVM it compiles shaders with) keeps allocations it never
// frees when the Vulkan loader unloads it. The driver is pinned in memory for
// the whole process so that LeakSanitizer can name it; otherwise its leaks show
// as "<unknown module>" and no suppression can match them. Leaks in our own
// code are still reported.
//
// libdecor's Wayland title bars draw text: fontconfig and D-Bus (its settings
// lookup) keep process-wide caches that are never freed.
//
// OpenSSL gives each thread that uses it an error state, freed when that
// thread ends. A download thread may still be winding down when a test's
// process exits; libcrypto has no frame pointers, so the report stops at
// CRYPTO_zalloc and can name nothing of ours either way.

#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\n"
         "leak:libLLVM\n"
         "leak:libVkLayer_khronos_validation.so\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:CRYPTO_zalloc\n";
}

namespace {

struct PinDriver {
  PinDriver() {
    for (const char* name : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
      dlopen(name, RTLD_NOW | RTLD_NODELETE | RTLD_LOCAL);
    }
  }
};

const PinDriver pin_driver;

}  // namespace
