#pragma once
// What the main window's note list keeps between commits, so that a commit
// costs what the screen shows and not what the vault holds: the listing
// (filtered, grouped and counted once whenever the notes or the filters
// change) and the rows built for it, each reused while its note and its
// state on the list are the same. Everything kept is keyed by what it was
// made from, so sharing one memo between copies of the state is harmless.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-app/visible_rows.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// One listing: the rows in display order, their row keys ("wrap-<id>",
// "section-<name>") and a version that changes whenever the keys do.
struct NoteListing {
  std::vector<VisibleRow> rows;
  std::vector<std::string> keys;
  std::uint64_t version = 0;
  // Open notes (neither done nor on the other side of the archive).
  std::size_t open_count = 0;
};

// Everything a note row shows besides its note; a row is built again only
// when this or the note's record changes.
struct NoteRowLook {
  core::NoteRef note;
  bool open = false;
  bool marked = false;
  bool open_alone = false;
  bool compact = false;
  bool balanced = false;
  float weight = 400;
  i18n::UiLanguage language{};
  ui::Palette palette;
  std::filesystem::path vault_root;
  // Relative dates and due texts move on by the minute.
  std::int64_t minute = 0;
  bool operator==(const NoteRowLook& other) const;
};

class NoteListMemo {
 public:
  // The listing for the state's notes and filters, computed again only when
  // one of them changed.
  std::shared_ptr<const NoteListing> listing(const AppState& state);

  // The row for `look`, built by `build` only when the last row built for
  // the note looked otherwise; a copy of the kept row otherwise. Kept rows
  // are plain elements, not memo forms: a memo form whose note changed
  // came back as a new row, and a row with an entrance played it again.
  template <class Build>
  oskel::Element note_row(const NoteRowLook& look, Build&& build) {
    if (const oskel::Element* kept = kept_row(look)) return kept->clone();
    return keep_row(look, build());
  }

  // Starts a commit's use of the rows: rows not asked for over the last
  // few commits are let go, so the memo holds about a screenful.
  void next_commit();

 private:
  struct KeptRow {
    NoteRowLook look;
    oskel::Element row;
    std::uint64_t used = 0;
  };
  struct ListingInputs {
    std::vector<core::NoteRef> notes;
    bool show_archive = false;
    bool show_done = false;
    std::string query;
    std::string composer_section;
    std::vector<std::string> folded_sections;
  };

  const oskel::Element* kept_row(const NoteRowLook& look);
  oskel::Element keep_row(const NoteRowLook& look, oskel::Element built);
  bool listing_current(const AppState& state) const;

  ListingInputs m_inputs;
  std::shared_ptr<const NoteListing> m_listing;
  std::unordered_map<std::string, KeptRow> m_rows;
  std::uint64_t m_commit = 0;
};

// The ids of the note rows the list shows, in order, from the kept listing.
std::vector<std::string> visible_note_ids(const AppState& state);

}  // namespace kiv::app
