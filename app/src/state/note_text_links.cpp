#include "kiv-app/note_text_links.h"

#include <algorithm>
#include <iterator>

namespace kiv::app {

std::vector<ui::MdLink> note_text_links(std::string_view body) {
  // Both kinds open with "[" or "<": a long plain text is passed over once,
  // not by each of the two finders.
  std::vector<ui::MdLink> links;
  if (body.find('[') == std::string_view::npos && body.find('<') == std::string_view::npos)
    return links;
  links = ui::markdown_links(body);
  std::ranges::copy(ui::md_image_refs(body), std::back_inserter(links));
  std::ranges::stable_sort(links, {}, &ui::MdLink::start);
  return links;
}

const std::vector<ui::MdLink>& NoteTextLinks::of(const core::NoteRef& note) {
  // A record is never changed in place, and while the one seen last lives
  // no other record can take its address.
  if (note && m_record.lock() == note) return m_links;
  m_links = note ? note_text_links(note->body) : std::vector<ui::MdLink>{};
  m_record = note;
  return m_links;
}

}  // namespace kiv::app
