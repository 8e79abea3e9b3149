#pragma once
// A note's Markdown spans and links kept from one edit to the next: an edit
// has only the blocks around it parsed again, the rest shift by its length.
// The result always equals a parse of the whole text.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kiv-ui/md_spans.h"

namespace kiv::ui {

// How a text differs from the one before: bytes [start, start + removed)
// were replaced by [start, start + inserted) of the new text.
struct MdTextEdit {
  std::size_t start = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
};

struct MdBlocks;

class MdStyleCache {
 public:
  MdStyleCache();
  ~MdStyleCache();
  MdStyleCache(const MdStyleCache& other);
  MdStyleCache& operator=(const MdStyleCache& other);
  MdStyleCache(MdStyleCache&&) noexcept;
  MdStyleCache& operator=(MdStyleCache&&) noexcept;

  // Brings the spans to `text`. `edit` says how it differs from the text
  // of the last update; without one the text is parsed whole.
  void update(std::string_view text, std::optional<MdTextEdit> edit);
  void clear();

  const std::vector<MdSpan>& spans() const { return m_spans; }  // as `md_spans` gives them
  const std::vector<MdLink>& links() const { return m_links; }  // links and bare URLs

 private:
  bool patch(std::string_view text, const MdTextEdit& edit);
  void rebuild(std::string_view text);

  std::unique_ptr<MdBlocks> m_blocks;
  std::size_t m_size = 0;
  std::vector<MdSpan> m_spans;
  std::vector<MdLink> m_links;
};

}  // namespace kiv::ui
