#include "library.h"

#include <dlfcn.h>

#include <utility>

namespace kiv::window::detail {

Result<Library> Library::open(const char* soname) {
  dlerror();
  // NODELETE: the X libraries keep per-display caches in their own static
  // data (cursor themes, input-method modules) that outlive one connection;
  // unmapping them would strand those, so closing only drops the handle.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = dlerror();
    return fail(ErrorKind::not_found,
                std::string("could not load ") + soname + ": " + (why ? why : "unknown error"));
  }
  return Library(handle, soname);
}

Library::Library(Library&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_soname(std::move(other.m_soname)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    if (m_handle) dlclose(m_handle);
    m_handle = std::exchange(other.m_handle, nullptr);
    m_soname = std::move(other.m_soname);
  }
  return *this;
}

Library::~Library() {
  if (m_handle) dlclose(m_handle);
}

Result<void*> Library::symbol(const char* name) const {
  void* address = m_handle ? dlsym(m_handle, name) : nullptr;
  if (!address) return fail(ErrorKind::not_found, m_soname + " lacks the symbol " + name);
  return address;
}

}  // namespace kiv::window::detail
