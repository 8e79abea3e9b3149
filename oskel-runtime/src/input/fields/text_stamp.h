#pragma once
// What a text field compares to tell whether an edit changed its model's
// text, without copying a long text. The revision alone misses a model
// replaced by one with the same count, and code that set the text without the
// edit functions. A short text is kept and compared whole; a long one by its
// newest change record (held, so its address is not reused), its length and
// its buffer as well.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/secret_string.h"
#include "oskel/edit_model.h"

namespace oskel {

class EditTextStamp {
 public:
  explicit EditTextStamp(const EditModel& model)
      : m_revision(model.revision),
        m_change(model.last_change),
        m_data(model.text.data()),
        m_size(model.text.size()) {
    if (m_size <= kKeptBytes) m_text = model.text;
  }
  EditTextStamp(const EditTextStamp&) = delete;
  EditTextStamp& operator=(const EditTextStamp&) = delete;
  // The kept text may be a secret.
  ~EditTextStamp() {
    if (m_text) kiv::wipe_string(*m_text);
  }

  bool still(const EditModel& model) const {
    if (model.revision != m_revision || model.last_change != m_change ||
        model.text.size() != m_size)
      return false;
    return m_text ? *m_text == model.text : model.text.data() == m_data;
  }

 private:
  static constexpr std::size_t kKeptBytes = 4096;
  uint64_t m_revision = 0;
  std::shared_ptr<const EditChange> m_change;
  const char* m_data = nullptr;
  std::size_t m_size = 0;
  std::optional<std::string> m_text;
};

}  // namespace oskel
