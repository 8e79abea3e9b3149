// A long text edited key by key keeps its layout joined from paragraphs and
// moves the part after each edit; the caret and selection rectangles after
// edits near the start and far down must be those of a window that lays the
// edited text out afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "commit/commit_text.h"
#include "input/fields/caret.h"
#include "input/fields/caret_reveal.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-text/cached_layout.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"
#include "selection/selection_geometry.h"

namespace oskel {
namespace {

// Whole paragraphs are added until the text holds at least `bytes` bytes, so it can run over by
// part of a paragraph and ends in a blank line. Everything is ASCII, so a byte offset is also a
// character offset.
std::string paragraphs(size_t bytes) {
  std::string text;
  for (int n = 1; text.size() < bytes; ++n)
    text += "Paragraph " + std::to_string(n) +
            ": the quick brown fox jumps over the lazy dog, and then it goes on its way.\n\n";
  return text;
}

struct Note {
  EditModel field;
};

// The view reads the model through `this` each time it is built, so a change made through field()
// reaches the tree, the layout and the rectangles only after commit().
struct NoteWindow {
  WindowRuntime<Note> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Note{}};
  bool scrolled = false;
  explicit NoteWindow(const std::string& text, bool in_viewport = false) : scrolled(in_viewport) {
    window.app.field = edit_model_from_str(text);
    // A note opened in its viewport shows its start, the caret there.
    if (scrolled) edit_set_selection(window.app.field, 0, 0);
    bind_app_state(window);
    commit();
    // Focus is set by a node's path, which exists only once the first commit has built the tree.
    // The second commit then builds the window with the field focused.
    focus_element(window.core, window.core.tree.nodes[field_node()].path);
    commit();
  }
  EditModel& field() { return window.app.field; }
  void commit() {
    WindowRequests requests;
    std::function<Element(Cx&)> view = [this](Cx&) {
      Element box = text_box_element(field(), TextStyle{}).key("field").width(300).wrap();
      box = std::move(box).edits<Note>([](Note& s) -> EditModel& { return s.field; });
      if (scrolled)
        return Element().column().child(
            Element().key("scroll").column().fill_width().height(500).scroll().child(
                std::move(box)));
      return Element().padding(10).child(std::move(box));
    };
    run_commit(window.core, view, requests);
  }
  // Answers the first node with the key. A missing key records a failure and answers 0, so the
  // test runs on with the first node.
  uint32_t node_keyed(std::string_view key) const {
    for (uint32_t i = 0; i < window.core.tree.nodes.size(); ++i)
      if (window.core.tree.nodes[i].key && *window.core.tree.nodes[i].key == key) return i;
    ADD_FAILURE() << "no " << key;
    return 0;
  }
  uint32_t field_node() const { return node_keyed("field"); }
  // Refers to the layout the tree holds now; the tests ask for it again after a commit instead of
  // keeping the reference.
  const Layout& layout() const { return *window.core.tree.nodes[field_node()].text_layout; }
  std::vector<std::array<float, 4>> rects(uint64_t start, uint64_t end) const {
    std::vector<std::array<float, 4>> out;
    range_rects(window.core, field_node(), start, end, out);
    return out;
  }
};

// One window takes all the edits in turn, so each offset counts in the text the earlier edits
// left. The window it is compared with is built anew for each edit and gets the edited text in one
// piece.
TEST(LongTextCaret, EditsKeepCaretAndSelectionWhereAFreshLayoutPutsThem) {
  NoteWindow typed(paragraphs(120'000));
  struct Edit {
    const char* name;
    size_t at;
    size_t erase;
    std::string insert;
  };
  // An `at` of 0 stands for the end of the text, not its start.
  const std::vector<Edit> edits = {
      {"typed far down", 100'000, 0, "typed "},
      {"a paragraph split far down", 90'000, 0, "\n\n"},
      {"typed near the start", 40, 0, "early words "},
      {"a paragraph break removed", 60'000, 2, ""},
      {"typed at the end", 0, 0, "end"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    // This is a reference to the live text, so the end offset has to be worked out before the edit
    // changes its size.
    const std::string& before = typed.field().text;
    const size_t at = e.at == 0 ? before.size() : e.at;
    // Whole characters only: the text is ASCII.
    edit_replace_range(typed.field(), at, at + e.erase, e.insert, true);
    // The caret goes just behind the inserted text: 12 bytes typed at 40 put it at 52.
    const uint64_t caret = at + e.insert.size();
    edit_set_selection(typed.field(), caret, caret);
    typed.commit();

    NoteWindow fresh(typed.field().text);
    edit_set_selection(fresh.field(), caret, caret);
    fresh.commit();
    const auto typed_caret =
        caret_rect(typed.window.core, typed.window.core.tree.nodes, typed.field_node());
    // Checked first because two missing carets would compare equal.
    ASSERT_TRUE(typed_caret);
    EXPECT_EQ(typed_caret,
              caret_rect(fresh.window.core, fresh.window.core.tree.nodes, fresh.field_node()));
    const uint64_t length = typed.field().text.size();
    // The window around the caret is clamped to the text: for a caret at 52 it is 0 to 352, where
    // an unsigned 52 - 300 would wrap around. The last 500 bytes need a text at least that long.
    for (const auto& [start, end] : std::vector<std::pair<uint64_t, uint64_t>>{
             {0, 200},
             {caret > 300 ? caret - 300 : 0, std::min<uint64_t>(caret + 300, length)},
             {length - 500, length},
             {30'000, 95'000}}) {
      SCOPED_TRACE(std::to_string(start) + "-" + std::to_string(end));
      const std::vector<std::array<float, 4>> shown = typed.rects(start, end);
      // Two empty lists would match too, so the range must show something before the exact
      // comparison counts.
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown, fresh.rects(start, end));
    }
  }
}

bool any_estimated(const Layout& layout) {
  return std::any_of(layout.lines.begin(), layout.lines.end(),
                     [](const Line& l) { return l.estimated; });
}

// A note of one line over a megabyte opens with only its shown part shaped.
// The caret sent to its end (Ctrl+End) lands on shaped text, where the whole
// text laid out at once puts it; the viewport brought there shows shaped
// text, and so does a viewport scrolled by hand into the middle.
// Up on the first laid-out line goes to the text's start, Down on the last to
// its end; between lines the caret changes line.
TEST(LongTextCaret, UpAndDownAtTheFirstAndLastLines) {
  // The first line covers offsets 0 to 10 and the second 11 to 22, so 3 and 14 both lie three
  // characters into their line. The bounds for a change of line leave out 0 and 22, so a jump to
  // either end of the text fails there.
  const std::string text = "first line\nsecond line";
  const struct {
    const char* what;
    KeyKind key;
    uint64_t at;
    uint64_t lo, hi;  // where the caret may land
  } cases[] = {
      {"up on the first line", KeyKind::up, 3, 0, 0},
      {"down on the last line", KeyKind::down, 14, text.size(), text.size()},
      {"up from the second line", KeyKind::up, 14, 1, 10},
      {"down from the first line", KeyKind::down, 3, 12, 21},
  };
  for (const auto& c : cases) {
    NoteWindow note(text);
    edit_set_selection(note.field(), c.at, c.at);
    note.commit();
    WindowRequests requests;
    ASSERT_TRUE(
        handle_key_input(note.window.core, KeyInput{KeyValue::of(c.key), {}}, false, requests))
        << c.what;
    EXPECT_GE(note.field().caret, c.lo) << c.what;
    EXPECT_LE(note.field().caret, c.hi) << c.what;
  }
}

TEST(LongTextCaret, ALongLineIsShapedWhereItShowsAndWhereTheCaretGoes) {
  std::string line(1'200'000, 'x');
  // Seven letters and a space repeat 150,000 times with no line break, so lines come from wrapping
  // alone. The very last character is a space.
  for (size_t at = 7; at < line.size(); at += 8) line[at] = ' ';
  NoteWindow note(line, true);
  WindowRuntimeCore& core = note.window.core;
  ASSERT_TRUE(any_estimated(note.layout())) << "shaped whole at opening";
  // The end must still be estimated here, or finding it shaped later would not show that the
  // caret's move caused it.
  ASSERT_TRUE(note.layout().lines.back().estimated);

  WindowRequests requests;
  // The key moves the caret in the model; the commit after it brings the layout up to date for the
  // new place.
  ASSERT_TRUE(
      handle_key_input(core, KeyInput{KeyValue::of(KeyKind::end), {.cmd = 1}}, false, requests));
  ASSERT_EQ(note.field().caret, line.size());
  note.commit();
  const Line& last = note.layout().lines.back();
  ASSERT_FALSE(last.estimated);
  // A text system of its own lays out the whole text apart from the window. Its width of 300 has
  // to equal the field's, or the lines would break elsewhere.
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayoutRequest whole_request;
  whole_request.text = line;
  whole_request.width = 300.0f;
  const TextLayout whole = cached_text_layout(*ts, whole_request);
  const Line& whole_last = whole->lines.back();
  EXPECT_EQ(whole_last.text_start, last.text_start);
  EXPECT_EQ(whole_last.text_end, last.text_end);
  // Sums the advances of the last line's atoms, trailing space included, from the text's left
  // edge. The caret is in window coordinates, so the field's left edge and inset are taken off
  // before comparing.
  float end_x = whole_last.metrics.offset + whole_last.metrics.align_offset;
  for (uint32_t a = whole_last.atom_start; a < whole_last.atom_end; ++a)
    end_x += whole->atoms[a].advance;
  const RetainedNode& field = core.tree.nodes[note.field_node()];
  const auto caret = caret_rect(core, core.tree.nodes, note.field_node());
  ASSERT_TRUE(caret);
  EXPECT_NEAR((*caret)[0] - field.window_rect[0] - field.insets[0], end_x, 0.01f);

  EXPECT_TRUE(take_caret_reveal_request(core) && reveal_caret(core));
  note.commit();
  const uint32_t scroll = note.node_keyed("scroll");
  // Reads the viewports on each call, so it gives the band for the current scroll position.
  const auto shown_band = [&] {
    const std::optional<ShownBand> band =
        text_shown_band(core.tree.nodes, note.field_node(), core.scroll.viewports, 1.0f);
    EXPECT_TRUE(band);
    PieceFocus focus;
    if (band) {
      focus.top = band->top;
      focus.bottom = band->bottom;
    }
    return focus;
  };
  // Viewports are stored by node id, while `scroll` is an index into the nodes.
  EXPECT_GT(core.scroll.viewports.at(core.tree.nodes[scroll].node_id).y, 0.0);
  EXPECT_TRUE(layout_shapes_focus(note.layout(), shown_band()));

  // Setting the offset directly moves the view without a commit, so the layout still fits the old
  // place and pieces are needed. The commit shapes them and the same question then answers no.
  viewport_scroll_entry(core, scroll).y = note.layout().height / 2;
  EXPECT_TRUE(long_texts_need_pieces(core.tree.nodes, uint32_t(core.tree.nodes.size()),
                                     core.scroll.viewports, 1.0f));
  note.commit();
  EXPECT_TRUE(layout_shapes_focus(note.layout(), shown_band()));
  EXPECT_FALSE(long_texts_need_pieces(core.tree.nodes, uint32_t(core.tree.nodes.size()),
                                      core.scroll.viewports, 1.0f));
  // Some lines are still estimated after both moves, so neither one shaped the whole text.
  EXPECT_TRUE(any_estimated(note.layout()));
}

}  // namespace
}  // namespace oskel
