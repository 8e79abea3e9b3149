#pragma once
// The record of one built-in vector icon. The element vocabulary names icons
// by these records and the text subsystem rasterises them; an icon is
// identified by the record's address, never by its content.

#include <string_view>

namespace oskel {

// Static, one per icon, never freed.
struct Icon {
  std::string_view name;
  std::string_view markup;  // SVG elements without the enclosing svg element
  float view_size = 24;     // width and height of the view box
};

}  // namespace oskel
