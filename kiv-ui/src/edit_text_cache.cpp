#include "kiv-ui/edit_text_cache.h"

#include "kiv-ui/text_utilities.h"

namespace kiv::ui {

void EditTextCache::update(const oskel::EditModel& model) {
  const std::shared_ptr<const oskel::EditChange>& change = model.last_change;
  // A model whose text was set without a change record is read whole.
  if (m_valid && change && change == m_seen) return;
  const bool follows = m_valid && change && m_seen && change->previous.lock() == m_seen &&
                       change->start + change->inserted <= model.text.size();
  if (follows) {
    m_styled.update(model.text, MdTextEdit{change->start, change->removed, change->inserted});
    m_words = change->removed_text ? count_words_after(model.text, m_words, change->start,
                                                       *change->removed_text, change->inserted)
                                   : count_words(model.text);
  } else {
    m_styled.update(model.text, std::nullopt);
    m_words = count_words(model.text);
  }
  m_seen = change;
  m_valid = true;
}

}  // namespace kiv::ui
