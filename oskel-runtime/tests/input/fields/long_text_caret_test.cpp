// A long text edited key by key keeps its layout joined from paragraphs and
// moves the part after each edit; the caret and selection rectangles after
// edits near the start and far down must be those of a window that lays the
// edited text out afresh.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "input/fields/caret.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_splice.h"
#include "selection/selection_geometry.h"

namespace oskel {
namespace {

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

struct NoteWindow {
  WindowRuntime<Note> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Note{}};
  explicit NoteWindow(const std::string& text) {
    window.app.field = edit_model_from_str(text);
    bind_app_state(window);
    commit();
    focus_element(window.core, window.core.tree.nodes[field_node()].path);
    commit();
  }
  EditModel& field() { return window.app.field; }
  void commit() {
    WindowRequests requests;
    std::function<Element(Cx&)> view = [this](Cx&) {
      Element box = text_box_element(field(), TextStyle{}).key("field").width(300).wrap();
      box = std::move(box).edits<Note>([](Note& s) -> EditModel& { return s.field; });
      return Element().padding(10).child(std::move(box));
    };
    run_commit(window.core, view, requests);
  }
  uint32_t field_node() const {
    for (uint32_t i = 0; i < window.core.tree.nodes.size(); ++i)
      if (window.core.tree.nodes[i].key && *window.core.tree.nodes[i].key == "field") return i;
    ADD_FAILURE() << "no field";
    return 0;
  }
  std::vector<std::array<float, 4>> rects(uint64_t start, uint64_t end) const {
    std::vector<std::array<float, 4>> out;
    range_rects(window.core, field_node(), start, end, out);
    return out;
  }
};

TEST(LongTextCaret, EditsKeepCaretAndSelectionWhereAFreshLayoutPutsThem) {
  NoteWindow typed(paragraphs(120'000));
  struct Edit {
    const char* name;
    size_t at;
    size_t erase;
    std::string insert;
  };
  const std::vector<Edit> edits = {
      {"typed far down", 100'000, 0, "typed "},
      {"a paragraph split far down", 90'000, 0, "\n\n"},
      {"typed near the start", 40, 0, "early words "},
      {"a paragraph break removed", 60'000, 2, ""},
      {"typed at the end", 0, 0, "end"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    const std::string& before = typed.field().text;
    const size_t at = e.at == 0 ? before.size() : e.at;
    // Whole characters only: the text is ASCII.
    edit_replace_range(typed.field(), at, at + e.erase, e.insert, true);
    const uint64_t caret = at + e.insert.size();
    edit_set_selection(typed.field(), caret, caret);
    typed.commit();

    NoteWindow fresh(typed.field().text);
    edit_set_selection(fresh.field(), caret, caret);
    fresh.commit();
    const auto typed_caret =
        caret_rect(typed.window.core, typed.window.core.tree.nodes, typed.field_node());
    ASSERT_TRUE(typed_caret);
    EXPECT_EQ(typed_caret,
              caret_rect(fresh.window.core, fresh.window.core.tree.nodes, fresh.field_node()));
    const uint64_t length = typed.field().text.size();
    for (const auto& [start, end] : std::vector<std::pair<uint64_t, uint64_t>>{
             {0, 200},
             {caret > 300 ? caret - 300 : 0, std::min<uint64_t>(caret + 300, length)},
             {length - 500, length},
             {30'000, 95'000}}) {
      SCOPED_TRACE(std::to_string(start) + "-" + std::to_string(end));
      const std::vector<std::array<float, 4>> shown = typed.rects(start, end);
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown, fresh.rects(start, end));
    }
  }
}

}  // namespace
}  // namespace oskel
