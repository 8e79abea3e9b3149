/*
 * Builds the command palette's rows from a snapshot of inputs and works out where an arrow key
 * takes the highlight. The rows come in three groups, built in the order they are shown: places to
 * go, actions, then the unarchived notes. Commands that can't run now are either added as disabled
 * rows or left out, depending on the command. Moving the highlight works on positions in a
 * filtered row list and steps over the disabled ones.
 */
#include "kiv-app/palette_entries.h"

#include <algorithm>

#include "app-jobs/summary_job.h"
#include "kiv-core/format.h"
#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "kiv_unicode/case_mapping.h"

namespace kiv::app {
namespace {

class RowBuilder {
 public:
  explicit RowBuilder(const PaletteInputs& inputs) : m_inputs(inputs) {}

  std::vector<PaletteRow> build() {
    go_group();
    actions_group();
    note_group();
    // Moving the rows out leaves the builder spent, so one builder serves one build.
    return std::move(m_rows);
  }

 private:
  std::string text(std::string_view key, std::span<const i18n::Arg> args = {}) const {
    return i18n::i18n_translate(m_inputs.language, key, args);
  }
  std::string shortcut(std::string_view command) const {
    if (m_inputs.shortcuts == nullptr) return {};
    const auto found = m_inputs.shortcuts->find(std::string(command));
    // Without a shortcut table the hint is empty; with a table that lacks the command it is the
    // label of an empty chord.
    if (found == m_inputs.shortcuts->end()) return keys::chord_display_label("");
    return keys::chord_display_label(found->second);
  }
  void add(std::string id, const std::string& group, std::string title, bool disabled = false,
           std::string shortcut = {}) {
    m_rows.push_back({{std::move(id), group, std::move(title), {}}, std::move(shortcut), disabled});
  }

  void go_group() {
    const std::string group = text("palette.go");
    add("settings", group, text("palette.settings"), false, shortcut("settings"));
    add("cheatsheet", group, text("palette.shortcuts"), false, shortcut("cheatsheet"));
    if (m_inputs.undo_label) {
      const i18n::Arg action{"action", unicode::to_lower(*m_inputs.undo_label)};
      add("undo", group, text("palette.undo", {&action, 1}), false, shortcut("undo"));
    }
  }

  void actions_group() {
    const std::string group = text("palette.actions");
    const std::size_t selected = m_inputs.selected_notes;
    add("copy-list", group, text("action.copyAsList"), selected == 0);
    add("copy-prompt", group, text("action.copyAsPrompt"), selected == 0);
    // With nothing selected the send rows are left out altogether, while copy and merge stay in
    // the list as disabled rows.
    if (selected >= 1) {
      for (const core::AgentTarget& agent : m_inputs.agents) {
        const i18n::Arg name{"name", std::string(agent.name)};
        add("send:" + std::string(agent.id), group, text("palette.sendTo", {&name, 1}));
      }
    }
    // Merging needs two notes, so a single selected one still leaves the row disabled.
    add("merge", group, text("palette.merge"), selected < 2);
    add("select-all", group, text("palette.selectAll"), m_inputs.listed_notes == 0);
    add("open-vault", group, text("palette.openVault"));
    add("draw", group, text("palette.draw"));
    add("annotate", group, text("palette.annotate"));
    add("voice", group, text("palette.voice"));
    add("dictate", group, text("palette.dictate"));
    if (m_inputs.transcribing)
      add("stop-transcribing", group, text("palette.stopTranscribing"));
    else
      add("transcribe-file", group, text("palette.transcribeFile"));
    if (m_inputs.summarizing)
      add("stop-summarizing", group, text("palette.stopSummarizing"));
    else
      add("summarize", group, text("drov.summarize"), !open_note_worth_summarising());
  }

  // True when the open note yields text for a summary. Archived notes are searched too, and no
  // open note, or an id that is no longer in the list, gives false.
  bool open_note_worth_summarising() const {
    if (!m_inputs.open_note_id) return false;
    for (const core::NoteRef& note : m_inputs.notes) {
      if (!note || note->note.id != *m_inputs.open_note_id) continue;
      // The same measure the summary job applies.
      return summary_source(note->body).has_value();
    }
    return false;
  }

  void note_group() {
    std::vector<const core::NoteRecord*> shown;
    for (const core::NoteRef& note : m_inputs.notes)
      if (note && !note->note.archived) shown.push_back(note.get());
    // Newest first; the stable sort leaves notes with equal creation values in list order.
    std::ranges::stable_sort(shown, [](const core::NoteRecord* a, const core::NoteRecord* b) {
      return a->note.created > b->note.created;
    });
    const std::string group = text("palette.kivs");
    for (const core::NoteRecord* note : shown) {
      std::string title = core::note_title(note->body);
      // The keywords take their own copy of the title here, because the title itself is moved into
      // the row below.
      std::vector<std::string> keywords = {title};
      keywords.insert(keywords.end(), note->note.tags.begin(), note->note.tags.end());
      m_rows.push_back(
          {{"kiv:" + note->note.id, group, std::move(title), std::move(keywords)}, {}, false});
    }
  }

  const PaletteInputs& m_inputs;
  std::vector<PaletteRow> m_rows;
};

}  // namespace

std::vector<PaletteRow> build_palette_entries(const PaletteInputs& inputs) {
  return RowBuilder(inputs).build();
}

// Returns a position in `rows`, not an index into `entries`, or nothing when no row is enabled.
// The ends hold and do not wrap. With positions 0, 2 and 3 enabled and 2 selected, up gives 0 and
// down gives 3.
std::optional<std::size_t> palette_move_selection(std::span<const PaletteRow> entries,
                                                  std::span<const std::size_t> rows,
                                                  std::size_t selected, PaletteMove move) {
  std::vector<std::size_t> enabled;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i] < entries.size() && !entries[rows[i]].disabled) enabled.push_back(i);
  if (enabled.empty()) return std::nullopt;
  const auto at = std::ranges::find(enabled, selected);
  // A selection that is not on an enabled row counts as the first enabled one, so with 0, 2 and 3
  // enabled and 1 selected, down gives 2.
  const std::size_t p = at == enabled.end() ? 0 : static_cast<std::size_t>(at - enabled.begin());
  if (move == PaletteMove::up) return enabled[p == 0 ? 0 : p - 1];
  return enabled[std::min(p + 1, enabled.size() - 1)];
}

}  // namespace kiv::app
