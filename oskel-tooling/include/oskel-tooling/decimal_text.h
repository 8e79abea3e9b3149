#pragma once
// Numbers in the tooling's messages and arguments: "60" for 60.0, "12.5" for
// 12.5, the shortest text without exponent that reads back as the same double.

#include <string>

namespace oskel {

std::string shortest_decimal(double value);

}  // namespace oskel
