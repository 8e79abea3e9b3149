#pragma once
// What a note editor's view derives from its text, the Markdown styling and
// the word count, kept from one edit to the next by following the edit
// model's changes: a key costs what it touched, not the note's length.

#include <cstddef>
#include <memory>

#include "kiv-ui/md_style_cache.h"
#include "oskel/edit_model.h"

namespace kiv::ui {

class EditTextCache {
 public:
  // Brings both up to the model's text: by its last change when that change
  // follows the one seen last and the text's length is what the change
  // makes of the length seen last, from the whole text otherwise (a text
  // written directly, past the change records, is read whole).
  void update(const oskel::EditModel& model);

  const MdStyleCache& styled() const { return m_styled; }
  std::size_t words() const { return m_words; }

 private:
  std::shared_ptr<const oskel::EditChange> m_seen;
  MdStyleCache m_styled;
  std::size_t m_words = 0;
  std::size_t m_length = 0;  // of the text seen last
  bool m_valid = false;
};

}  // namespace kiv::ui
