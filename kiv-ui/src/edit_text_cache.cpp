/*
 * Keeps a field's Markdown styling and word count in step with its model, patching both from the
 * last change where it can.
 */
#include "kiv-ui/edit_text_cache.h"

#include "kiv-ui/text_utilities.h"

namespace kiv::ui {

void EditTextCache::update(const oskel::EditModel& model) {
  const std::shared_ptr<const oskel::EditChange>& change = model.last_change;
  // A model whose text was set without a change record is read whole.
  const std::size_t length = model.text.size();
  if (m_valid && change && change == m_seen && length == m_length) return;
  // Patching needs a change whose predecessor is the one last seen and sizes that agree: 10 bytes
  // less 2 removed plus 5 inserted must give 13. Otherwise everything is computed afresh.
  const bool follows = m_valid && change && m_seen && change->previous.lock() == m_seen &&
                       change->start + change->removed <= m_length &&
                       m_length - change->removed + change->inserted == length;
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
  m_length = length;
  m_valid = true;
}

}  // namespace kiv::ui
