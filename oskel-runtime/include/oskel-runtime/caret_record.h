#pragma once
// One edit caret a window shows: the field it is in and where, in window
// points. The text-input state hands a copy to the view.

#include <array>
#include <string>

namespace oskel {

struct CaretRecord {
  std::string caret_path;
  std::array<float, 4> caret_bounds{};
};

}  // namespace oskel
