#pragma once
// Equality of elements and of the records they carry, as memo reuse decides
// whether a rebuilt element is the one it saw before.
//
// Numbers compare by IEEE equality, so a NaN is never equal, not even to
// itself; texts and lists compare element by element; handles (callables,
// signals, cells, shared shapes) compare by identity. An optional record is
// equal when both are absent, unequal when one is.

#include <optional>

#include "oskel/element.h"

namespace oskel {

// Compact styles byte for byte (all but the expansion slot), otherwise by the
// engine style they describe.
bool element_style_equal(const LayoutStyle& a, const LayoutStyle& b);

// A kind word, then the one angle of a kind other than 0 or the four
// geometry values of kind 0, then the stops in use (offset and colour).
bool gradient_equal(const Gradient& a, const Gradient& b);

// The two springs, then per look its numbers, its flag byte and its reveal:
// an edge of 255 is no reveal, and then the extent does not count.
bool presence_equal(const PresenceSpec& a, const PresenceSpec& b);

bool vector_shape_equal(const VectorShape& a, const VectorShape& b);

// Field by field; the shape content, the content cell and its signal by
// identity.
bool extras_equal(const ElementExtras& a, const ElementExtras& b);

// Field by field; every handler by identity.
bool props_equal(const ElementProps& a, const ElementProps& b);

// Elements equal in every value memo reuse looks at, children included.
// Text and focus records count only when they are the same record: the text
// record's identity is what the layout knows a measured leaf by. An element
// with an edit binding never equals another: a text box always shows its
// state as it is now.
bool element_equal(const Element& a, const Element& b);

// As `element_equal`, leaving out the key and the wish to show without an
// entrance: a region handed back by a memo scope may be keyed or asked to
// skip its entrance afterwards, and memo reuse compares the key with the
// previous node's and gives the carried root that wish afresh.
bool element_own_fields_equal(const Element& a, const Element& b);

// An optional slot (Rc, unique_ptr, optional): the absence rule, then the
// record rule given.
template <class Slot, class RecordEqual>
bool optional_record_equal(const Slot& a, const Slot& b, RecordEqual&& record_equal) {
  const bool has_a = static_cast<bool>(a);
  const bool has_b = static_cast<bool>(b);
  if (!has_a || !has_b) return has_a == has_b;
  return record_equal(*a, *b);
}

}  // namespace oskel
