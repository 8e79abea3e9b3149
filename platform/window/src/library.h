#pragma once
// A shared library loaded at run time by its soname, closed when dropped.

#include <optional>
#include <string>
#include <utility>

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

// A struct `Name` with one slot per C function that `SYMBOLS(X)` lists, each
// typed like the function's declaration, and `bind_all` that fills them all
// from a library (the first missing symbol is the error).
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` declares a member here.
#define KIV_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
#define KIV_LIBRARY_BIND(name) KIV_TRY(bind(library, this->name, #name));
#define KIV_LIBRARY_TABLE(Name, SYMBOLS)            \
  struct Name {                                     \
    SYMBOLS(KIV_LIBRARY_SLOT)                       \
    Result<void> bind_all(const Library& library) { \
      SYMBOLS(KIV_LIBRARY_BIND)                     \
      return {};                                    \
    }                                               \
  };

// A table from a library the program can do without: none when the library
// or one of its symbols is missing; `keep` holds the library open otherwise.
template <class Api>
std::optional<Api> load_optional(const char* soname, std::optional<Library>& keep) {
  auto library = Library::open(soname);
  if (!library) return std::nullopt;
  Api api;
  if (!api.bind_all(*library)) return std::nullopt;
  keep = std::move(*library);
  return api;
}

}  // namespace kiv::window::detail
