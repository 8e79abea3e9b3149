/*
 * Moves a path to the desktop trash through GIO, which is looked up at run time so that the
 * program still starts without it. The first call loads the library and its functions, and later
 * calls reuse them. Any failure comes back as false.
 */
#include "desktop_trash.h"

#include <dlfcn.h>

namespace kiv::core::detail {
namespace {

struct Gio {
  using NewForPath = void* (*)(const char*);
  using Trash = int (*)(void*, void*, void**);
  using Unref = void (*)(void*);
  using ErrorFree = void (*)(void*);

  NewForPath new_for_path = nullptr;
  Trash trash = nullptr;
  Unref unref = nullptr;
  ErrorFree error_free = nullptr;

  Gio() {
    // Kept open for the life of the process: GIO registers types on load and
    // cannot be unloaded safely.
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    new_for_path = reinterpret_cast<NewForPath>(::dlsym(library, "g_file_new_for_path"));
    trash = reinterpret_cast<Trash>(::dlsym(library, "g_file_trash"));
    unref = reinterpret_cast<Unref>(::dlsym(library, "g_object_unref"));
    error_free = reinterpret_cast<ErrorFree>(::dlsym(library, "g_error_free"));
  }
  // A library lacking even one of the four functions counts as missing, so no null pointer is
  // called.
  bool ready() const { return new_for_path && trash && unref && error_free; }
};

}  // namespace

bool move_to_desktop_trash(const std::filesystem::path& path) {
  // Initialised once, even when several threads make the first call together.
  static const Gio gio;
  if (!gio.ready()) return false;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return false;
  void* file = gio.new_for_path(absolute.c_str());
  if (!file) return false;
  void* gerror = nullptr;
  bool moved = gio.trash(file, nullptr, &gerror) != 0;
  // GIO hands over ownership of the error, and of the file object released next, so both must be
  // freed here on success and failure alike.
  if (gerror) gio.error_free(gerror);
  gio.unref(file);
  return moved;
}

}  // namespace kiv::core::detail
