// Linked into test programs that render on the software Vulkan driver.
//
// Lavapipe (and the LLVM it compiles shaders with) keeps allocations it never
// frees when the loader unloads it. The driver is pinned in memory for the
// whole process so that LeakSanitizer can name it, and its allocations are
// suppressed by library name; leaks in our own code are still reported.

#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libVkLayer_khronos_validation.so\n";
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
