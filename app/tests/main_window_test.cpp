// The main window's view: its tree, its banners and rows, and the press
// handlers on them.

#include "kiv-app/main_window_view.h"

#include "built_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "kiv-app/detail_pane.h"
#include "kiv-app/press_handlers.h"
#include "kiv-core/paths.h"
#include "kiv-core/settings.h"
#include "kiv-ui/palette.h"
#include "oskel-layout/layout_style.h"
#include "oskel/edit_binding.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;
using oskel::Element;

// Searches the element itself first, then its children depth first, so the first match in tree
// order wins when a key occurs twice. The result points into the tree it was given: keep that tree
// in a variable for as long as the pointer is used.
const Element* find_key(const Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  for (const Element& child : element.children)
    if (const Element* found = find_key(child, key)) return found;
  return nullptr;
}

// Direct children only, in order. A child without a key gives an empty string, so an unexpected
// unnamed child makes a comparison fail and does not go unseen.
std::vector<std::string> child_keys(const Element& element) {
  std::vector<std::string> keys;
  for (const Element& child : element.children) keys.push_back(child.key_text.value_or(""));
  return keys;
}

// An element that carries text answers with it at once, even when it is empty; otherwise the first
// non-empty text below it is taken. An empty result therefore means that no text to read was
// found, not that the element is absent.
std::string text_of(const Element& element) {
  if (element.text) return element.text->text;
  for (const Element& child : element.children)
    if (auto text = text_of(child); !text.empty()) return text;
  return "";
}

// Builds a fresh tree from the state with a new context each time. A tree is a snapshot: after a
// handler has changed the state, call this again to see the effect. A temporary result lives to
// the end of the full expression, long enough for a press on an element found in it.
Element view(const AppState& state) {
  oskel::Cx cx;
  return kiv::testing::with_rows_built(
      kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light));
}

// Calls the element's press handler directly, with no pointer routing or hit test, so whatever
// lies above the element plays no part. The context has no requests attached; tests whose handler
// asks the window for something build their own. A failed assertion here leaves only this helper,
// and the calling test goes on.
void press(const Element& element, AppState& state) {
  ASSERT_TRUE(element.props && element.props->on_press) << element.key_text.value_or("?");
  oskel::HandlerContext context;
  oskel::StateAccess access;
  // The handler gets a reference to the test's own state, so its changes can be checked as soon as
  // the call returns.
  access.primary = oskel::state_ref(state);
  access.context = &context;
  element.props->on_press(access, context, oskel::Point{});
}

TEST(MainWindowView, TheFrameHasItsPanesHeaderRowsAndStatus) {
  AppState state;
  const Element root = view(state);
  EXPECT_EQ(root.key_text, "root");
  ASSERT_NE(find_key(root, "panes"), nullptr);
  const Element* pane = find_key(root, "list-pane");
  ASSERT_NE(pane, nullptr);
  // Comparing the whole list fixes the order and also shows that a default state brings no banner
  // between the header and the search row.
  EXPECT_EQ(child_keys(*pane), (std::vector<std::string>{"header", "search-row", "list",
                                                         "composer-area", "status-row"}));
  for (const char* key : {"inbox", "archive", "search-field", "search", "palette", "settings"})
    EXPECT_NE(find_key(root, key), nullptr) << key;
  // The clear button exists only while there is search text, and a default state has none.
  EXPECT_EQ(find_key(root, "search-clear"), nullptr);
  const Element* inbox = find_key(root, "inbox");
  EXPECT_EQ(inbox->kind, "button");
  EXPECT_EQ(text_of(*inbox), "Inbox");
}

TEST(MainWindowView, TheZoomSettingScalesTheContentAndTheSizeRecordStaysInWindowPoints) {
  // The comparison below is exact. 1.0000001 as a float would be about 1.00000012, not 1, so a
  // setting this close to 1 must be snapped to 1 and not merely converted. Infinity, zero and
  // negative settings also fall back to 1.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double setting;
    float zoom;
  } cases[] = {{1.0, 1}, {1.3, 1.3f}, {0.8, 0.8f}, {1.0000001, 1}, {inf, 1}, {0, 1}, {-1, 1}};
  for (const auto& c : cases) {
    AppState state;
    state.settings.zoom = c.setting;
    // Each case needs its own context because the view writes the zoom into it; the returned tree
    // is not used here.
    oskel::Cx cx;
    kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light);
    EXPECT_EQ(cx.content_zoom, c.zoom) << c.setting;
  }
  // The root was laid out at 360 × 600 content points under a zoom of 1.25:
  // the window is 450 × 750 window points, which resizes and the widening
  // of the window work in.
  AppState state;
  // 360 × 1.25 = 450 and 600 × 1.25 = 750, both exact in a float, so the plain equality below
  // holds.
  state.settings.zoom = 1.25;
  oskel::Cx cx;
  cx.content_zoom = 1.25f;
  // No layout runs in this test, so the answer the view would read for its root is put in by hand.
  cx.read_answers.emplace("root", oskel::LayoutAnswer{true, {0, 0, 360, 600}});
  kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light);
  // The size is not kept in the state: the view call just above records it, and this must be read
  // after that call.
  EXPECT_EQ(kiv::app::last_main_window_size(), (std::pair<float, float>{450, 750}));
}

TEST(MainWindowView, BannersAppearInOrderAndOnlyWhenTheyApply) {
  // Each condition is set so that all four banners apply at once; only then does the comparison
  // show their order.
  AppState state;
  state.key_flag = true;
  state.permission_banner = "Kiv needs the microphone";
  state.settings.fn_dictate = true;
  state.conflict_apps = {{"com.a", "Alpha"}, {"com.b", "Beta"}};
  // Alpha is dismissed and Beta is not, so one conflict is left. That is enough to keep the
  // banner, and its text must name Beta.
  state.settings.fn_conflict_dismissed = {"com.a"};
  state.tray_state = kiv::app::KeySourceStatus::failed;
  const Element root = view(state);
  const Element* pane = find_key(root, "list-pane");
  EXPECT_EQ(child_keys(*pane),
            (std::vector<std::string>{"header", "banner-key", "banner-grants", "banner-fn",
                                      "banner-capture", "search-row", "list", "composer-area",
                                      "status-row"}));
  EXPECT_NE(text_of(*find_key(root, "banner-fn")).find("Beta"), std::string::npos);
  // Each banner's button is the accent, a little lighter under the pointer.
  const Element* fix = find_key(root, "banner-grants-action");
  ASSERT_NE(fix, nullptr);
  // The hover colour is laid over the button's fill, so it must differ
  // from the accent to show at all.
  EXPECT_EQ(fix->background_color.a, 1.0f);
  EXPECT_EQ(fix->second_fill_color.a, 1.0f);
  EXPECT_NE(fix->second_fill_color.r, fix->background_color.r);
  // Each banner and the header's icon box are edged by a hairline stroke.
  for (const char* key : {"banner-grants", "app-icon"}) {
    const Element* edged = find_key(root, key);
    ASSERT_TRUE(edged && edged->extras && edged->extras->stroke) << key;
    EXPECT_FLOAT_EQ(edged->extras->stroke->width, 1) << key;
    EXPECT_FLOAT_EQ(edged->extras->stroke->color.a,
                    std::string_view(key) == "app-icon" ? 0.1f : 0.06f)
        << key;
  }
  // A failure shows as a banner, not in the status row.
  EXPECT_EQ(text_of(*find_key(root, "status-right")), "");

  // Beta is still an undismissed conflict, so it is the setting alone that takes the banner away
  // here.
  state.settings.fn_dictate = false;
  state.tray_state = kiv::app::KeySourceStatus::live;
  const Element calm = view(state);
  EXPECT_EQ(find_key(calm, "banner-fn"), nullptr);
  EXPECT_EQ(find_key(calm, "banner-capture"), nullptr);
  // The live state is told in the status row, the very place that stayed empty while the source
  // had failed.
  EXPECT_EQ(text_of(*find_key(calm, "status-right")), "Shortcuts on");
}

TEST(MainWindowView, DismissingTheLastConflictRemovesTheBanner) {
  kiv::testkit::TempFolder folder;
  // Both variables must be set before the first settings_path() call, or the test would read and
  // write the settings of whoever runs it.
  kiv::testkit::ScopedEnv config("XDG_CONFIG_HOME", folder.path().c_str());
  kiv::testkit::ScopedEnv settings_file("KIV_SETTINGS", nullptr);
  // The setup windows wrote their own marks into the file after the main
  // window read it.
  kiv::core::Settings stored;
  stored.onboarded_build = "build-7";
  stored.screen_asked = true;
  std::filesystem::create_directories(folder.path() / "Kiv");
  ASSERT_TRUE(kiv::core::save_settings(stored, kiv::core::settings_path(), false));
  // This state starts from default settings and knows nothing of the two marks just saved, like a
  // window that read the file too early.
  AppState state;
  state.settings.fn_dictate = true;
  state.conflict_apps = {{"com.a", "Alpha"}};
  const Element root = view(state);
  press(*find_key(root, "banner-fn-dismiss"), state);
  EXPECT_EQ(state.settings.fn_conflict_dismissed, std::vector<std::string>{"com.a"});
  EXPECT_EQ(find_key(view(state), "banner-fn"), nullptr);
  // Read back from the disk, not from the state. Had the handler saved the state's settings whole,
  // the build mark and the screen mark would have been overwritten; they survive only if the
  // dismissal alone is carried into the stored settings.
  const kiv::core::Settings saved = kiv::core::load_settings(kiv::core::settings_path()).settings;
  EXPECT_EQ(saved.fn_conflict_dismissed, std::vector<std::string>{"com.a"});
  EXPECT_EQ(saved.onboarded_build, "build-7");
  EXPECT_TRUE(saved.screen_asked);
}

TEST(MainWindowView, InboxAndArchivePillsSwitchTheListAndCloseTheOpenNote) {
  AppState state;
  state.selected_id = "ab12cd";
  press(*find_key(view(state), "archive"), state);
  EXPECT_TRUE(state.show_archive);
  EXPECT_FALSE(state.selected_id);
  // The archive pill is a toggle: a second press goes back to the inbox.
  press(*find_key(view(state), "archive"), state);
  EXPECT_FALSE(state.show_archive);
  state.selected_id = "ab12cd";
  // The inbox is already showing here, yet the press still closes the open note.
  press(*find_key(view(state), "inbox"), state);
  EXPECT_FALSE(state.show_archive);
  EXPECT_FALSE(state.selected_id);
}

TEST(MainWindowView, SearchClearAndStatusTexts) {
  AppState state;
  state.search_field.text = "milk";
  const Element* clear = find_key(view(state), "search-clear");
  ASSERT_NE(clear, nullptr);
  Element copy = view(state);
  press(*find_key(copy, "search-clear"), state);
  EXPECT_TRUE(state.search_field.text.empty());

  auto note = [](bool archived, bool done) {
    auto record = std::make_shared<kiv::core::NoteRecord>();
    record->note.archived = archived;
    record->note.done = done;
    return kiv::core::NoteRef(record);
  };
  // The press above emptied the search, so nothing is filtered out. Of the four notes the third is
  // done and the fourth is archived, which leaves 2 open.
  state.notes = {note(false, false), note(false, false), note(false, true), note(true, false)};
  EXPECT_EQ(text_of(*find_key(view(state), "status-left")), "2 open");
  // The left status has an order of precedence: marked notes replace the open count, and a toast
  // replaces both. The mark is still set when the toast is checked.
  state.marked_ids = {"a"};
  EXPECT_EQ(text_of(*find_key(view(state), "status-left")), "1 selected");
  state.toast = kiv::app::Toast{"Added", std::chrono::steady_clock::now()};
  EXPECT_EQ(text_of(*find_key(view(state), "status-left")), "Added");
}

// "{n} open" counts the open notes among the rows the list shows: a folded
// section's notes and a search's misses do not count, and a search unfolds
// every section.
TEST(MainWindowView, TheOpenCountFollowsTheRowsTheListShows) {
  AppState state;
  auto note = [](const char* id, const char* section, const char* body, bool done) {
    auto record = std::make_shared<kiv::core::NoteRecord>();
    record->note.id = id;
    record->note.section = section;
    record->note.done = done;
    record->body = body;
    return kiv::core::NoteRef(record);
  };
  // With Work folded and no search, a1 and d4 count and e5 is done: 2. Searching "mum" finds b2
  // inside the folded section, d4, and the done e5: again 2, but from other notes. "taxes" finds
  // only c3, also in the folded section: 1.
  state.notes = {note("a1", "", "buy bread", false), note("b2", "Work", "call mum", false),
                 note("c3", "Work", "file taxes", false), note("d4", "Home", "mum's cake", false),
                 note("e5", "Home", "mum's card", true)};
  state.folded_sections = {"Work"};
  // Two blanks count as no search. Taken as a search they would either unfold Work and give 4
  // open, or match nothing and give 0.
  const struct {
    const char* search;
    const char* status;
  } cases[] = {{"", "2 open"},
               {"  ", "2 open"},
               {"mum", "2 open"},
               {"taxes", "1 open"},
               {"nothing like it", "0 open"}};
  for (const auto& c : cases) {
    state.search_field = oskel::edit_model_from_str(c.search);
    EXPECT_EQ(text_of(*find_key(view(state), "status-left")), c.status) << '"' << c.search << '"';
  }
}

// A change of the search text runs the list-change reset: the open note,
// the section picker and the origin card close, the editor lets go.
TEST(MainWindowView, ChangingTheSearchTextRunsTheListChangeReset) {
  AppState state;
  auto record = std::make_shared<kiv::core::NoteRecord>();
  record->note.id = "n1";
  record->body = "Buy milk";
  state.notes = {kiv::core::NoteRef(record)};
  // Everything the reset has to clear is first set, so that each check at the end can fail.
  state.selected_id = "n1";
  state.note_editor = oskel::edit_model_from_str("Buy milk");
  state.note_editor.focused = true;
  state.section_find = oskel::EditModel{};
  state.picker_highlight = 0;
  state.origin_hovered = true;
  const Element root = view(state);
  const Element* search = find_key(root, "search");
  ASSERT_TRUE(search && search->edit_binding && search->edit_binding->on_change);
  oskel::HandlerContext context;
  oskel::StateAccess access;
  access.primary = oskel::state_ref(state);
  access.context = &context;
  // The binding's change hook is called without touching the search text: the reset hangs on the
  // hook itself, not on a comparison of the old text with the new.
  search->edit_binding->on_change(access, context);
  EXPECT_FALSE(state.selected_id);
  EXPECT_FALSE(state.section_find);
  EXPECT_FALSE(state.picker_highlight);
  EXPECT_FALSE(state.origin_hovered);
  EXPECT_FALSE(state.note_editor.focused);
}

TEST(MainWindowView, NoteRowsFadeUnderBalancedMotionOnly) {
  AppState state;
  auto record = std::make_shared<kiv::core::NoteRecord>();
  record->note.id = "n1";
  record->body = "Buy milk";
  state.notes = {kiv::core::NoteRef(record)};
  // The name is matched exactly, capitals included: "Balanced" gets no fade.
  const struct {
    const char* motion;
    bool fades;
  } cases[] = {{"balanced", true}, {"Balanced", false}, {"smooth", false}, {"snappy", false}};
  for (const auto& c : cases) {
    state.settings.motion = c.motion;
    const Element root = view(state);
    const Element* row = find_key(root, "wrap-n1");
    ASSERT_NE(row, nullptr) << c.motion;
    // A row that does not fade carries no presence spec at all. This has to be an assertion that
    // stops the test, since the lines below read through the pointer.
    ASSERT_EQ(row->presence_spec != nullptr, c.fades) << c.motion;
    if (!c.fades) continue;
    EXPECT_FLOAT_EQ(row->presence_spec->enter_duration, 0.1f);
    EXPECT_FLOAT_EQ(row->presence_spec->exit_duration, 0.08f);
    EXPECT_EQ(row->presence_spec->enter.opacity, 0);
    EXPECT_EQ(row->presence_spec->exit.opacity, 0);
    // A scale of 1 keeps a leaving row at its full size while only its opacity goes to 0.
    EXPECT_EQ(row->presence_spec->exit.scale, 1);
    EXPECT_EQ(row->presence_spec->exit_hidden, 1);
  }
}

// "snappy" shows every change at once through the flag every element
// inherits; "smooth" keeps the backdrop as built; anything else springs.
TEST(MainWindowView, TheMotionSettingDecidesHowTheWindowMoves) {
  AppState state;
  const struct {
    const char* motion;
    bool instant;
    bool springs;
  } cases[] = {{"snappy", true, false}, {"smooth", false, false}, {"balanced", false, true}};
  for (const auto& c : cases) {
    state.settings.motion = c.motion;
    const Element root = view(state);
    // The flag is inherited downwards, so it must sit on the outermost element to reach the whole
    // window.
    ASSERT_EQ(root.key_text, "root") << c.motion;
    // A root without props counts as not instant.
    EXPECT_EQ(root.props && root.props->no_animation, c.instant) << c.motion;
    EXPECT_EQ(root.layout_transition.kind != 0, c.springs) << c.motion;
    if (!c.springs) continue;
    EXPECT_FLOAT_EQ(root.layout_transition.duration, 0.2f);
    // No bounce, so the movement settles without overshooting.
    EXPECT_FLOAT_EQ(root.layout_transition.bounce, 0.0f);
  }
}

// Counts and states that change as one types keep their width: the footer's
// saved state and word count, and the status row, use tabular figures.
TEST(MainWindowView, ChangingCountsUseTabularFigures) {
  AppState state;
  auto record = std::make_shared<kiv::core::NoteRecord>();
  record->note.id = "n1";
  record->body = "Buy milk";
  state.notes = {kiv::core::NoteRef(record)};
  state.selected_id = "n1";
  state.note_editor = oskel::edit_model_from_str("Buy milk");
  const Element root = view(state);
  const Element* footer = find_key(root, "editor-footer");
  ASSERT_NE(footer, nullptr);
  // Only direct children of the footer with exactly this font feature are gathered, so the
  // comparison also fails if a further text there becomes tabular. Tabular figures are all equally
  // wide, so a number can change its digits without pushing its neighbours.
  std::vector<std::string> tabular;
  for (const Element& child : footer->children)
    if (child.text && child.text->style.feature_text == "\"tnum\" 1")
      tabular.push_back(child.text->text);
  EXPECT_EQ(tabular, (std::vector<std::string>{"Saved", "2 words"}));
  for (const char* key : {"status-left", "status-right"}) {
    const Element* status = find_key(root, key);
    ASSERT_TRUE(status && status->text) << key;
    EXPECT_EQ(status->text->style.feature_text, "\"tnum\" 1") << key;
  }
}

// A section header's name and its folded count are small tracked labels;
// the count is a button that lights up under the pointer.
TEST(MainWindowView, ASectionHeaderTracksItsNameAndCount) {
  AppState state;
  for (const char* id : {"n1", "n2"}) {
    auto record = std::make_shared<kiv::core::NoteRecord>();
    record->note.id = id;
    record->note.section = "Work";
    record->body = "Plan";
    state.notes.push_back(kiv::core::NoteRef(record));
  }
  state.folded_sections = {"Work"};
  const Element root = view(state);
  const Element* header = find_key(root, "section-Work");
  ASSERT_NE(header, nullptr);
  // Guards the fixed index below: the name is the header's second child.
  ASSERT_GE(header->children.size(), 3u);
  const Element& name = header->children[1];
  ASSERT_TRUE(name.text);
  EXPECT_EQ(name.text->text, "Work");
  EXPECT_FLOAT_EQ(name.text->style.letter_spacing, 0.275f);
  const Element* count = find_key(root, "fold-count-Work");
  ASSERT_TRUE(count && !count->children.empty() && count->children[0].text);
  EXPECT_EQ(count->children[0].text->text, "2");
  EXPECT_FLOAT_EQ(count->children[0].text->style.letter_spacing, 0.275f);
  EXPECT_EQ(count->children[0].text->style.feature_text, "\"tnum\" 1");
  EXPECT_GT(count->second_fill_color.a, 0.0f);
  // Both of the header's fold controls must light up in the same shade.
  EXPECT_EQ(count->second_fill_color, find_key(root, "fold-Work")->second_fill_color);
}

// A card that is not open lights up under the pointer; a double press opens
// its note and copies the text, as the copy button does.
TEST(MainWindowView, ACardHoversAndADoublePressOpensAndCopies) {
  AppState state;
  auto record = std::make_shared<kiv::core::NoteRecord>();
  record->note.id = "n1";
  record->body = "Buy milk";
  state.notes = {kiv::core::NoteRef(record)};
  const Element root = view(state);
  const Element* card = find_key(root, "kiv-n1");
  ASSERT_NE(card, nullptr);
  // At rest the card has no fill of its own; the hover fill is all that shows under the pointer.
  EXPECT_GT(card->second_fill_color.a, 0.0f);
  EXPECT_EQ(card->background_color.a, 0.0f);

  ASSERT_TRUE(card->props && card->props->on_double_press);
  // The press helper runs only the single press and attaches no requests. The copy is handed to
  // the window as a request, so the test can read the text without a system clipboard.
  oskel::WindowRequests requests;
  oskel::HandlerContext context;
  context.requests = &requests;
  oskel::StateAccess access;
  access.primary = oskel::state_ref(state);
  access.context = &context;
  card->props->on_double_press(access, context, oskel::Point{});
  EXPECT_EQ(state.selected_id, "n1");
  ASSERT_TRUE(requests.clipboard_write);
  EXPECT_EQ(requests.clipboard_write->text.reveal(), "Buy milk");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Copied");

  // The open card has its own look and no hover fill.
  const Element reopened = view(state);
  const Element* open = find_key(reopened, "kiv-n1");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->second_fill_color.a, 0.0f);
}

TEST(MainWindowView, TheComposerScrollsBetweenOneAndSevenLines) {
  AppState state;
  const Element root = view(state);
  const Element* area = find_key(root, "composer-card");
  ASSERT_NE(area, nullptr);
  const Element* box = find_key(*area, "composer");
  ASSERT_NE(box, nullptr);
  // Searched inside the composer's card, so a scroller with the same key elsewhere in the window
  // cannot be taken for it.
  const Element* scroller = find_key(*area, "scroll");
  ASSERT_NE(scroller, nullptr);
  ASSERT_EQ(scroller->children.size(), 1u);
  EXPECT_EQ(scroller->children[0].key_text, "composer");
  // Lines of 19.5 points.
  const auto style = oskel::layout_style_expand(scroller->style);
  EXPECT_FLOAT_EQ(style.min_size.height.value, 19.5f);
  // 7 × 19.5 = 136.5 points is the tallest the box gets; longer text scrolls inside it.
  EXPECT_FLOAT_EQ(style.max_size.height.value, 7 * 19.5f);
}

TEST(MainWindowView, EachEmptyStateIsItsOwnElement) {
  // Switching between them fades one out and the next in, never reshaping
  // one element in a frame.
  AppState state;
  EXPECT_NE(find_key(view(state), "empty-guide"), nullptr);
  state.show_archive = true;
  const Element archived = view(state);
  ASSERT_NE(find_key(archived, "empty-archived"), nullptr);
  EXPECT_EQ(text_of(*find_key(archived, "empty-archived")), "No archived kivs");
  EXPECT_EQ(find_key(archived, "empty-guide"), nullptr);
  // The archive is still showing, so this also proves that an empty search result takes precedence
  // over the empty archive.
  state.search_field.text = " milk ";
  const Element searched = view(state);
  ASSERT_NE(find_key(searched, "empty-search"), nullptr);
  EXPECT_EQ(find_key(searched, "empty-archived"), nullptr);
}

// Every text under an element, in tree order, joined by spaces.
void gather_texts(const Element& element, std::string& out) {
  // The separator goes in only once there is text before it. Unlike text_of, this does not stop at
  // an element's own text but goes on into its children, which a hint spread over several small
  // texts needs.
  if (element.text) out += (out.empty() ? "" : " ") + element.text->text;
  for (const Element& child : element.children) gather_texts(child, out);
}

std::string texts_of(const Element& element) {
  std::string out;
  gather_texts(element, out);
  return out;
}

TEST(MainWindowView, TheDrawHintShowsTheHeldAndTheTappedKeyAsShortKeycaps) {
  struct Case {
    std::string chord;
    std::string hint;
  };
  // The first key is the held one and the second the tapped one. Modifier names are read whatever
  // their case, as "alt" shows. In "Control++" the first plus separates and the second is the key
  // itself.
  for (const Case& c : std::vector<Case>{{"Control+Shift", "hold Ctrl double-tap \u21e7"},
                                         {"alt+Control", "hold Alt double-tap Ctrl"},
                                         {"Control++", "hold Ctrl double-tap +"}}) {
    AppState state;
    // Both fields get the same chord, so the outcome does not rest on which of them the view
    // reads.
    state.settings.draw_capture = {c.chord, c.chord};
    const Element shown = view(state);
    const Element* guide = find_key(shown, "empty-guide");
    ASSERT_NE(guide, nullptr) << c.chord;
    EXPECT_NE(texts_of(*guide).find(c.hint), std::string::npos) << texts_of(*guide);
  }
  // A chord of three keys is no held-and-tapped pair: the ordinary chord text.
  AppState state;
  state.settings.draw_capture = {"Control+Alt+k", "Control+Alt+k"};
  // The whole window is searched here, not just the guide, so the hint may not turn up anywhere.
  EXPECT_EQ(texts_of(view(state)).find("double-tap"), std::string::npos);
}

TEST(MainWindowView, EnterInTheSectionFieldOnlyDropsTheFocus) {
  AppState state;
  state.section_field = oskel::edit_model_from_str("Errands");
  const Element root = view(state);
  const Element* field = find_key(root, "composer-section");
  ASSERT_TRUE(field && field->edit_binding && field->edit_binding->on_submit);
  EXPECT_TRUE(field->edit_binding->single_line);
  oskel::WindowRequests requests;
  oskel::HandlerContext context;
  context.requests = &requests;
  oskel::StateAccess access;
  access.primary = oskel::state_ref(state);
  access.context = &context;
  field->edit_binding->on_submit(access, context);
  // Dropping the focus is a request to the window, not a change of the state; the checks after it
  // show that the state stays as it was.
  EXPECT_TRUE(requests.blur);
  EXPECT_TRUE(state.notes.empty());
  EXPECT_EQ(state.section_field.text, "Errands");
  EXPECT_FALSE(state.toast);
}

// Beside the section field: "cancel-rename" while a rename runs, else
// "leave-section" while the field names a section; each clears only its own.
TEST(MainWindowView, TheSectionFieldsButtonCancelsTheRenameOrLeavesTheSection) {
  const struct {
    const char* field;
    bool renaming;
    const char* button;  // none when empty
  } cases[] = {
      {" Errands\u3000", false, "leave-section"}, {" \u00a0 ", false, ""},     {"", false, ""},
      {"Errands", true, "cancel-rename"},         {"", true, "cancel-rename"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.field + (c.renaming ? "\" renaming" : "\""));
    AppState state;
    state.section_field = oskel::edit_model_from_str(c.field);
    state.composer = oskel::edit_model_from_str("Chores");
    if (c.renaming) state.renaming_section = "Errands";
    const Element root = view(state);
    const bool leave = find_key(root, "leave-section"), cancel = find_key(root, "cancel-rename");
    EXPECT_EQ(leave, std::string_view(c.button) == "leave-section");
    EXPECT_EQ(cancel, std::string_view(c.button) == "cancel-rename");
    // A case without a button ends here, as there is nothing to press.
    if (!*c.button) continue;
    press(*find_key(root, c.button), state);
    // Cancelling a rename empties the composer and keeps the section field; leaving a section does
    // the reverse. The composer is filled in every case so that either mistake would show.
    if (c.renaming) {
      EXPECT_FALSE(state.renaming_section);
      EXPECT_TRUE(state.composer.text.empty());
      EXPECT_EQ(state.section_field.text, c.field);
    } else {
      EXPECT_TRUE(state.section_field.text.empty());
      EXPECT_EQ(state.composer.text, "Chores");
    }
  }
}

// The detail pane shows the open note beside the list; while the window
// shrinks back it keeps showing the note it showed last.
TEST(MainWindowView, TheDetailPaneShowsTheOpenNoteOrTheLastOneWhileShrinking) {
  // An open note shows with none or one marked; two marks hide it. While collapsing, whatever
  // cannot be shown gives way to the last note, n2: with two marks, with an id no note has
  // ("gone"), or with nothing open. Without collapsing those cases show nothing.
  const struct {
    const char* open;
    std::size_t marked;
    bool collapsing;
    const char* shown;  // the note in the pane; none when empty
  } cases[] = {
      {"n1", 0, false, "n1"},  {"n1", 1, false, "n1"}, {"n1", 2, false, ""}, {"n1", 2, true, "n2"},
      {"gone", 0, true, "n2"}, {"gone", 0, false, ""}, {"", 0, true, "n2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.open) + " marked " + std::to_string(c.marked) +
                 (c.collapsing ? " collapsing" : ""));
    AppState state;
    for (const char* id : {"n1", "n2"}) {
      auto record = std::make_shared<kiv::core::NoteRecord>();
      record->note.id = id;
      record->body = std::string("Body of ") + id;
      state.notes.push_back(kiv::core::NoteRef(record));
    }
    if (*c.open) state.selected_id = c.open;
    // Puts the same id in as often as the case asks, so two marks here are two entries and not two
    // different notes.
    state.marked_ids.assign(c.marked, "n1");
    state.last_detail_id = "n2";
    if (c.collapsing) state.collapse_at = kiv::app::Instant::clock::now();
    const kiv::core::NoteRecord* note = kiv::app::detail_note(state);
    EXPECT_EQ(note ? note->note.id : "", c.shown);
    const Element root = view(state);
    // The divider stands only while the pane has a note to show, so it serves as the sign that the
    // pane is there.
    EXPECT_EQ(find_key(root, "divider") != nullptr, *c.shown != '\0');
  }
}

TEST(PressHandlers, TheCheatSheetTakesItsPressesAndItsBackdropCloses) {
  AppState state;
  state.cheat_open = true;
  const Element root = view(state);
  // The panel needs a press handler of its own even though it changes nothing; the helper fails on
  // an element without one.
  press(*find_key(root, "cheatsheet"), state);
  EXPECT_TRUE(state.cheat_open);
  press(*find_key(root, "cheatsheet-backdrop"), state);
  EXPECT_FALSE(state.cheat_open);
}

TEST(PressHandlers, ActionsRunOnTheStateAndPressesOnLayersStop) {
  AppState state;
  // An element with no kind becomes a button when it gets an action, while one that already has a
  // kind, like the text below, keeps it.
  Element button = kiv::app::on_press_action(Element(), [](AppState& s) { s.cheat_open = true; });
  EXPECT_EQ(button.kind, "button");
  press(button, state);
  EXPECT_TRUE(state.cheat_open);
  Element text = kiv::app::on_press_action(oskel::Element().kind_name("text"), [](AppState&) {});
  EXPECT_EQ(text.kind, "text");
  Element layer = Element().on_press(kiv::app::swallow_press());
  // The flag is still true from the first press, so this shows that the swallowing handler leaves
  // the state alone.
  press(layer, state);
  EXPECT_TRUE(state.cheat_open);
}

// Only an active toolbar segment is the accent; its hover shade is laid
// over that accent, so it must be a colour of its own to show.
TEST(NoteToolbar, AnActiveSegmentIsTheAccentWithAHoverThatShows) {
  const kiv::ui::Palette palette = kiv::ui::settings_palette(kiv::core::Settings{}, true);
  const Element active = kiv::app::segment_icon_button("pin", "lucide-pin-off", true, {}, palette);
  EXPECT_EQ(active.background_color, palette.accent);
  // A see-through hover colour would blend with the accent beneath it, so it must be opaque as
  // well as different.
  EXPECT_EQ(active.second_fill_color.a, 1.0f);
  EXPECT_NE(active.second_fill_color, palette.accent);
  ASSERT_EQ(active.children.size(), 1u);
  EXPECT_EQ(active.children[0].extras->icon_tint, palette.on_accent);
  const Element plain =
      kiv::app::segment_icon_button("done", "lucide-circle-check", false, {12, 0, 0, 12}, palette);
  // An inactive segment has no fill at rest and takes the palette's ordinary fill under the
  // pointer.
  EXPECT_EQ(plain.background_color.a, 0.0f);
  EXPECT_EQ(plain.second_fill_color, palette.fill);
}

}  // namespace
