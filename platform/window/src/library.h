#pragma once
// A shared library loaded at run time by its soname, closed when dropped.

#include <string>

#include "base/result.h"

namespace kiv::window::detail {

class Library {
 public:
  // "could not load <soname>: <dlerror text>" when it cannot be loaded.
  static Result<Library> open(const char* soname);

  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  const std::string& soname() const { return m_soname; }
  // The symbol's address, or "<soname> lacks the symbol <name>".
  Result<void*> symbol(const char* name) const;

 private:
  Library(void* handle, std::string soname) : m_handle(handle), m_soname(std::move(soname)) {}
  void* m_handle = nullptr;
  std::string m_soname;
};

// Fills `slot` with the symbol of the same name, typed like the slot.
template <class F>
Result<void> bind(const Library& library, F& slot, const char* name) {
  void* address = KIV_TRY(library.symbol(name));
  slot = reinterpret_cast<F>(address);
  return {};
}

}  // namespace kiv::window::detail
