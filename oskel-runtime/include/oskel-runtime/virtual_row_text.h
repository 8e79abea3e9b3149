#pragma once
// The selectable texts of a virtual-list row read from its elements, for a
// row that is not realised: a selection can end in such a row, and copying
// reads rows it never shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oskel/element_records.h"
#include "oskel/rc.h"

namespace oskel {

struct Element;

struct VirtualRowText {
  Rc<ElementText> text;  // the element's text record in its shown form (case applied)
  std::string list_path;
  std::string row_key;
  std::string in_row_path;  // below the row element; empty for the row element
  std::string path;         // the path the element has when the row is realised
  std::optional<std::string> element_key;
  std::optional<std::string> root_path;  // the nearest selection root above it
  uint64_t row_index = 0;
  uint64_t ordinal = 0;    // among the row's texts, depth first
  bool same_line = false;  // begins on the line of the row's previous text

  const std::string& shown() const { return text->text; }
};

// An element of such a row that answers the copy of a selection inside it.
struct VirtualRowHandler {
  std::string path;  // the path the element has when the row is realised
  CopyHandler on_copy;
};

// Appends one record per selectable, non-secure text of `row` that edits
// nothing and lies in no disabled element, parent before children. `root_path` is the selection
// root the list lies in.
void append_row_texts(const Element& row, const std::string& list_path, const std::string& row_key,
                      uint64_t row_index, const std::optional<std::string>& root_path,
                      std::vector<VirtualRowText>& out);

// The same, and one handler record per element with a copy handler that is
// not disabled, parent before children. A row that lies in a disabled
// element (`inert`) gives none of either.
void append_row_records(const Element& row, const std::string& list_path,
                        const std::string& row_key, uint64_t row_index,
                        const std::optional<std::string>& root_path, bool inert,
                        std::vector<VirtualRowText>& texts,
                        std::vector<VirtualRowHandler>& handlers);

}  // namespace oskel
