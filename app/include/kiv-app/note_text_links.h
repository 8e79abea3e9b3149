#pragma once
// The links and picture references in a saved note's text, found once per
// saved record: the open note's view asks on every frame, and searching a
// long note's text each time costs more than the frame.

#include <memory>
#include <string_view>
#include <vector>

#include "kiv-core/vault.h"
#include "kiv-ui/md_spans.h"

namespace kiv::app {

// Markdown links and image references in order of their start.
std::vector<ui::MdLink> note_text_links(std::string_view body);

class NoteTextLinks {
 public:
  // The links of `note`, searched again only when the record is another
  // (a save or an outside change makes a new record).
  const std::vector<ui::MdLink>& of(const core::NoteRef& note);

 private:
  std::weak_ptr<const core::NoteRecord> m_record;
  std::vector<ui::MdLink> m_links;
};

}  // namespace kiv::app
