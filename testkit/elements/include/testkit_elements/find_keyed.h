#pragma once

#include <string_view>

#include "oskel/element.h"

namespace kiv::testkit {

// The element keyed `key` in `element`'s tree, depth first, shared children
// before own children; null when no element has that key.
const oskel::Element* find_keyed(const oskel::Element& element, std::string_view key);

}  // namespace kiv::testkit
