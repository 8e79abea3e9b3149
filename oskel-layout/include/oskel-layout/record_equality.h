#pragma once
// Equality rules memo reuse applies to an element's layout style and to its
// optional shared records: both absent is equal, one absent is unequal, two
// present ones compare field by field with floats by IEEE equality (so a NaN
// is never equal, not even to itself) and strings and lists element by
// element.
//
// Written against a minimal interface: a shared record slot is anything that
// converts to bool and dereferences to the record (Rc, shared_ptr, pointer),
// and the record's field comparison is passed in, built from the helpers
// below.

#include <cstdint>
#include <span>
#include <string_view>

#include "oskel-layout/layout_style.h"

namespace oskel {

// Two styles as memo reuse compares them: compact records byte for byte,
// otherwise by what they describe.
inline bool element_style_equal(const LayoutStyle& a, const LayoutStyle& b) {
  if (a.is_compact() && b.is_compact()) return layout_style_compact_equal(a, b);
  return layout_style_equal(a, b);
}

template <class Slot, class FieldsEqual>
bool shared_record_equal(const Slot& a, const Slot& b, FieldsEqual&& fields_equal) {
  const bool has_a = static_cast<bool>(a);
  const bool has_b = static_cast<bool>(b);
  if (!has_a || !has_b) return has_a == has_b;
  return fields_equal(*a, *b);
}

template <class T>
bool ieee_equal(std::span<const T> a, std::span<const T> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

inline bool bytes_equal(std::string_view a, std::string_view b) { return a == b; }

// A list compared entry by entry with the entry rule given.
template <class List, class EntryEqual>
bool list_equal(const List& a, const List& b, EntryEqual&& entry_equal) {
  if (a.size() != b.size()) return false;
  auto ib = b.begin();
  for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
    if (!entry_equal(*ia, *ib)) return false;
  return true;
}

// An optional one-byte kind with its value; kind 0xFF is absent and its
// value is then not compared.
inline bool optional_kind_equal(std::uint8_t kind_a, float value_a, std::uint8_t kind_b,
                                float value_b) {
  if (kind_a != kind_b) return false;
  return kind_a == 0xFF || value_a == value_b;
}

}  // namespace oskel
