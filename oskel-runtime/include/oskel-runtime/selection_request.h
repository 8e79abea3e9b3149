#pragma once
// A change of the selection asked for by the window's code, carried by the
// window's requests to the selection: bytes [start, end) of the text `key`
// names, every text under the element it names, or nothing selected.

#include <cstdint>
#include <string>
#include <variant>

namespace oskel {

struct SelectRangeRequest {
  std::string key;
  uint64_t start = 0, end = 0;
};
struct SelectAllRequest {
  std::string key;
};
struct ClearSelectionRequest {};
using SelectionRequest = std::variant<SelectRangeRequest, SelectAllRequest, ClearSelectionRequest>;

}  // namespace oskel
