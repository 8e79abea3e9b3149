/*
 * Builds the playground's left column from the current state: a back button, the filter field, the
 * scrolling story tree and the stage controls at the foot. Nothing is kept between calls, so a
 * change shows once the column is built again. The press handlers here do not write the state;
 * they queue commands as messages, while typing in the filter edits the state's own text model.
 * Element keys are built from story indexes or fixed names, and the keyboard code finds the filter
 * field by its key.
 */
#include "oskel-playground/sidebar.h"

#include <algorithm>
#include <array>

#include "oskel-playground/playground_messages.h"
#include "oskel-playground/tree_rows.h"
#include "oskel/constructors.h"
#include "oskel/controls.h"
#include "oskel/edit_binding.h"
#include "oskel/handlers.h"

namespace oskel {

namespace {

// A macro and not a function, because the pieces are joined as adjacent string literals while
// compiling; the argument must itself be a literal.
#define PG_PATH(d) \
  "<path d=\"" d   \
  "\""             \
  R"( fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>)"
// One rounded square outline with its corner at x, y; both are string literals pasted into the
// markup.
#define PG_CELL(x, y)                                          \
  "<rect x=\"" x "\" y=\"" y                                   \
  "\" width=\"4.5\" height=\"4.5\" rx=\"1.25\" fill=\"none\" " \
  "stroke=\"currentColor\" stroke-width=\"1.5\"/>"
// Icon handles point into this table, so it must live as long as the program. The shapes are drawn
// in currentColor, which leaves the colour to the element that shows them. The array length is
// fixed, so adding an icon means raising it too.
constexpr std::array<Icon, 7> kIcons{{
    {"playground-chevron-down", PG_PATH("M5 6.75L8 9.75L11 6.75"), 16},
    // The closed bar's way back in: four cells, a board of stories.
    {"playground-grid",
     PG_CELL("2.5", "2.5") PG_CELL("9", "2.5") PG_CELL("2.5", "9") PG_CELL("9", "9"), 16},
    {"playground-chevron-left", PG_PATH("M9.5 4L5.5 8L9.5 12"), 16},
    {"playground-chevron-right", PG_PATH("M6.75 5L9.75 8L6.75 11"), 16},
    {"playground-moon", PG_PATH("M13.25 9.5A5.5 5.5 0 0 1 6.5 2.75A5.5 5.5 0 1 0 13.25 9.5Z"), 16},
    {"playground-motion",
     R"(<circle cx="10" cy="8" r="3.25" fill="none" stroke="currentColor" stroke-width="1.5"/>)" PG_PATH(
         "M1.75 5.5H4.5M1.25 8H4M1.75 10.5H4.5"),
     16},
    {"playground-sun",
     R"(<circle cx="8" cy="8" r="2.75" fill="none" stroke="currentColor" stroke-width="1.5"/>)" PG_PATH(
         "M8 1.75V3M8 13V14.25M1.75 8H3M13 8H14.25M3.6 3.6L4.45 4.45M11.55 11.55L12.4 12.4M3.6 "
         "12.4L4.45 11.55M11.55 4.45L12.4 3.6"),
     16},
}};
#undef PG_PATH
#undef PG_CELL

Element styled(std::string_view words, float size, float weight, Color colour) {
  return text_element_from_string(std::string(words)).font_size(size).weight(weight).color(colour);
}
Element label_text(std::string_view words, Color colour) {
  return styled(words, 12, 500, colour);
}
Element entry_text(std::string_view words, Color colour) {
  return styled(words, 13, 400, colour);
}
Element group_text(std::string_view words, Color colour) {
  return styled(words, 11.5f, 600, colour);
}

// Starts at width zero and takes the room left in its row, which pushes the children after it to
// the far end.
Element spacer() {
  return Element().grow(1).shrink(1).width(0);
}

// Linear blend of all four channels, alpha included: t of 0 gives a, 1 gives b. From 0.2 to 1.0 at
// 0.45 gives 0.56.
Color mix(Color a, Color b, float t) {
  return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b),
          a.a + t * (b.a - a.a)};
}

std::string after_last_slash(const std::string& text) {
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool effective_dark(const PlaygroundState& state, bool dark) {
  return playground_stage_dark(state, dark);
}

// The colours shared by the rows of one build. It holds the palette by reference, so it must not
// outlive the palette and should not be captured by a handler.
struct Look {
  const PlaygroundPalette& palette;
  Color muted;
  Color selection;
};

// A row of the story tree: a button indented by its depth whose pressed
// look is the selection colour when it is the selected row.
Element tree_row_frame(const Look& look, std::string key, std::string label, std::size_t depth,
                       float height, bool selected) {
  // Each level indents by 12 after a base of 8, so depth 2 starts at 32. Only the second fill is
  // set here; the callers add the resting background of a selected row.
  return Element()
      .kind_name("button")
      .key(std::move(key))
      .label(std::move(label))
      .row()
      .fill_width()
      .height(height)
      .padding_left(static_cast<float>(depth) * 12 + 8)
      .padding_right(8)
      .align_items(AlignKeyword::center)
      .radius(8)
      .second_fill(selected ? look.selection : look.palette[PlaygroundColour::hover]);
}

Element entry_row(const PlaygroundState& state, const Look& look, const PlaygroundTreeRow& row) {
  // The index into the entries, not the position on screen. It names the row's key and its
  // command, so both stay the same when the filter hides other rows.
  const std::size_t e = row.story;
  // A row past the entries is a broken tree: at() ends the program.
  const PlaygroundEntry& entry = state.entries.at(e);
  // The current story keeps the stronger text colour even while a folder is selected, but then
  // gives up the highlight, so a story and a folder are not highlighted together.
  const bool current = e == state.current;
  const bool selected = current && !state.selected_folder;
  const PlaygroundPalette& p = look.palette;
  Element element =
      tree_row_frame(look, "playground-item-" + std::to_string(e), after_last_slash(entry.name),
                     row.depth, 28, selected)
          .child(entry_text(after_last_slash(entry.name),
                            p[current ? PlaygroundColour::text : PlaygroundColour::muted])
                     .single_line()
                     .truncate()
                     .shrink(1)
                     .min_width(0));
  // An entry with triggers of its own shows that it can be set in motion.
  if (!entry.triggers.empty())
    element = std::move(element).child(spacer()).child(
        Element()
            .key("playground-motion-" + std::to_string(e))
            .padding_left(6)
            .child(icon_element(playground_icon("playground-motion"), 12).color(look.muted)));
  // Added after the children because the frame knows only the second fill; without it the
  // selection would not show at rest.
  if (selected) element = std::move(element).background(look.selection);
  return send_on_press(std::move(element), SelectStory{e});
}

// Draws a folder row with its open or closed chevron, name and story count. The number is the
// row's position in the whole tree and only decides the space above it.
Element group_row(const PlaygroundState& state, const Look& look, const PlaygroundTreeRow& row,
                  std::size_t number) {
  const PlaygroundPalette& p = look.palette;
  // Passed on to the count below along with the listed stories, so the number beside the folder
  // takes the filter into account.
  const std::string filter = playground_filter_text(state);
  const bool collapsed = playground_group_collapsed(state, row.folder);
  // With no folder selected the optional is empty and equals no path.
  const bool selected = state.selected_folder == row.folder;
  std::string key = "playground-group-" + std::to_string(row.first);
  // The depth keeps rows apart that share the same first number: 3 gives "playground-group-3" at
  // the top level and "playground-group-3-1" one level down.
  if (row.depth > 0) key += "-" + std::to_string(row.depth);
  std::string count_key = key;
  // Turns "playground-group-3-1" into "playground-count-3-1". The search cannot fail, as the key
  // begins with a literal holding that word, and "playground" itself does not contain it.
  count_key.replace(count_key.find("group"), 5, "count");
  const std::string name = after_last_slash(row.folder);
  // The label tells what a press will do, not the present state: a collapsed folder reads "Show".
  Element element =
      tree_row_frame(look, key, (collapsed ? "Show " : "Hide ") + name, row.depth, 24, selected)
          .child(Element().size(12, 24).centred().child(
              icon_element(playground_icon(collapsed ? "playground-chevron-right"
                                                     : "playground-chevron-down"),
                           12)
                  .color(look.muted)))
          .child(
              group_text(
                  name,
                  p[row.depth == 0 || selected ? PlaygroundColour::text : PlaygroundColour::muted])
                  .single_line()
                  .truncate()
                  .shrink(1)
                  .min_width(0))
          .child(spacer())
          .child(Element().padding_left(6).child(
              label_text(std::to_string(playground_group_count(state.entries, state.listed,
                                                               row.folder, filter)),
                         look.muted)
                  .key(count_key)));
  if (selected) element = std::move(element).background(look.selection);
  // The handler copies the path, since the row it comes from lives in a list that is gone once the
  // sidebar has been built.
  element = std::move(element).on_press<PlaygroundState>(
      [path = row.folder](PlaygroundState&, HandlerContext& cx, Point) {
        // Without a request queue there is nowhere to send the commands, so the press does
        // nothing.
        if (!cx.requests) return;
        send_playground_command(*cx.requests, SelectFolder{path});
        // Queued after the selection, so one press both selects the folder and flips it. It sends
        // a toggle and not the collapsed value seen when the row was built, which may be out of
        // date by then.
        send_playground_command(*cx.requests, SetFolderOpen{path, FolderOpen::toggle});
      });
  // The first row sits close to the filter, a later top-level folder gets the widest gap and a
  // nested one a small gap.
  const float top = number == 0 ? 2 : row.depth == 0 ? 10 : 4;
  // The spacing belongs to a wrapper, so the button and its highlight stay 24 high.
  return Element().column().fill_width().padding_bottom(2).padding_top(top).child(
      std::move(element));
}

// Hands the text box the model to edit. It must return a reference into the state: the tree rows
// and the Escape key work on this same model.
EditModel& filter_lens(PlaygroundState& state) {
  return state.filter;
}

Element filter_row(const PlaygroundState& state, const Look& look, float width) {
  const PlaygroundPalette& p = look.palette;
  TextStyle style;
  style.font_size = 13;
  // The key must equal the one the keyboard code uses to focus the field and to recognise its
  // Escape, Down and Enter. The change handler has no work to do, because edits reach the state
  // through the lens.
  Element field = text_box_element(state.filter, style)
                      .key("playground-filter")
                      .label("Filter stories")
                      .single_line()
                      .hint("Filter")
                      .color(p[PlaygroundColour::text])
                      .grow(1)
                      .shrink(1)
                      .width(0)
                      .min_width(0)
                      .edits<PlaygroundState>(filter_lens)
                      .on_change<PlaygroundState>([](PlaygroundState&, HandlerContext&) {});
  // The hint colour lives in the edit binding, so it can be set only when the field has one.
  if (field.edit_binding) field.edit_binding->hint_color = look.muted;
  // The bottom padding of 8 leaves 24 of the 32 for the box. The list height in playground_sidebar
  // counts on this 32.
  return Element().row().size(width, 32).padding_x(8).padding_bottom(8).child(
      Element()
          .row()
          .fill_width()
          .height(24)
          .padding_x(8)
          .align_items(AlignKeyword::center)
          .background(p[PlaygroundColour::surface])
          .radius(8)
          .border(p[PlaygroundColour::box_border], 1)
          .child(std::move(field)));
}

// The bottom bar: the stage size on the left when there are sizes to choose from, then reduce
// motion and appearance on the right.
Element stage_controls(const PlaygroundState& state, const PlaygroundPalette& p, bool dark,
                       float width) {
  Element row = Element()
                    .row()
                    .key("playground-stage-controls")
                    .size(width, 38)
                    .padding_x(8)
                    .gap(2)
                    .align_items(AlignKeyword::center);
  if (!state.stage_sizes.empty()) {
    const std::size_t i = state.stage_size;
    // The stored size counts from one, with zero for the window itself: 2 shows the second named
    // size. A number past the list also reads "Window" and so is not used as an index.
    const std::string shown =
        i == 0 || i > state.stage_sizes.size() ? "Window" : state.stage_sizes[i - 1].name;
    // Each press moves to the next size and wraps round: with three sizes the order is 0, 1, 2, 3
    // and back to 0, hence the modulus of one more than the list's length.
    row = std::move(row).child(
        send_on_press(Element()
                          .kind_name("button")
                          .key("playground-size")
                          .label("Stage size")
                          .row()
                          .height(24)
                          .padding_left(8)
                          .padding_right(4)
                          .gap(2)
                          .align_items(AlignKeyword::center)
                          .radius(6)
                          .background(kTransparent)
                          .second_fill(p[PlaygroundColour::hover])
                          .further_color(p[PlaygroundColour::pressed])
                          .child(label_text(shown, p[PlaygroundColour::text]))
                          .child(icon_element(playground_icon("playground-chevron-down"), 16)
                                     .color(p[PlaygroundColour::muted])),
                      SetStageSize{(i + 1) % (state.stage_sizes.size() + 1)}));
  }
  const Palette colours(p.colours);
  const std::size_t shade = dark ? 1 : 0;  // palette 6 or 7 while active
  // Kept apart from the sidebar's own dark flag: that one picks the button shade, this one the
  // icon, the label and the theme a press asks for.
  const bool stage_dark = effective_dark(state, dark);
  return std::move(row)
      .child(spacer())
      .child(
          icon_button(colours, "playground-reduce-motion", playground_icon("playground-motion"),
                      "Reduce Motion", state.reduce_motion, shade,
                      on_state<PlaygroundState>([](PlaygroundState& s, HandlerContext& cx, Point) {
                        // Reads the setting from the state at the time of the press, so it flips
                        // the value then in force and not the one drawn.
                        if (cx.requests)
                          send_playground_command(*cx.requests, SetReduceMotion{!s.reduce_motion});
                      })))
      .child(icon_button(
          colours, "playground-theme",
          playground_icon(stage_dark ? "playground-moon" : "playground-sun"),
          stage_dark ? "Dark appearance" : "Light appearance", false, shade,
          on_state<PlaygroundState>([stage_dark](PlaygroundState&, HandlerContext& cx, Point) {
            // Here the value from the build is captured, so a press asks for the opposite of the
            // icon on show. It sends light or dark, not follow.
            if (cx.requests)
              send_playground_command(
                  *cx.requests, SetStageTheme{stage_dark ? StageTheme::light : StageTheme::dark});
          })));
}

}  // namespace

// An unknown name gives an empty handle. Otherwise the handle points into the static table and
// needs no freeing.
IconHandle playground_icon(std::string_view name) {
  for (const Icon& icon : kIcons)
    if (icon.name == name) return {&icon};
  return {};
}

// Stacks the column from fixed-height bars and gives the scrolling list what remains of the
// height.
Element playground_sidebar(const PlaygroundState& state, const PlaygroundPalette& palette,
                           bool dark, Color accent, float top_inset, float width, float height) {
  const PlaygroundPalette& p = palette;
  // Secondary marks are blended 45% of the way towards the background, fainter than ordinary muted
  // text. The selection takes the accent at a fifth of full opacity while the keyboard is in the
  // browser region and the palette's own selection colour otherwise, which shows where keys go.
  const Look look{palette, mix(p[PlaygroundColour::muted], p[PlaygroundColour::background], 0.45f),
                  state.focus == PlaygroundFocusRegion::browser
                      ? Color{accent.r, accent.g, accent.b, 0.2f}
                      : p.selection(dark)};
  Element column = Element().column().size(width, height);
  // The inset only decides whether there is a strip; its height is 28 however large the inset is.
  // The list height below takes it off again.
  const float strip = top_inset > 0 ? 28 : 0;
  if (strip > 0) column = std::move(column).child(Element().size(width, strip));
  column =
      std::move(column)
          .child(Element()
                     .row()
                     .size(width, 38)
                     .padding_left(8)
                     .align_items(AlignKeyword::center)
                     .child(send_on_press(
                         Element()
                             .kind_name("button")
                             .key("playground-back")
                             .label("Back to the app")
                             .row()
                             .height(24)
                             .padding_left(4)
                             .padding_right(8)
                             .gap(2)
                             .align_items(AlignKeyword::center)
                             .radius(6)
                             .background(kTransparent)
                             .second_fill(p[PlaygroundColour::hover])
                             .further_color(p[PlaygroundColour::pressed])
                             .child(icon_element(playground_icon("playground-chevron-left"), 16)
                                        .color(p[PlaygroundColour::muted]))
                             .child(label_text("Back", p[PlaygroundColour::text])),
                         ClosePlayground{})))
          .child(filter_row(state, look, width));
  Element rows = Element().column().key("playground-rows").fill_width();
  const std::vector<PlaygroundTreeRow> tree = playground_tree_rows(state);
  // The position is passed to folder rows so that the first one gets the small gap at the top.
  for (std::size_t n = 0; n < tree.size(); ++n)
    rows = std::move(rows).child(tree[n].kind == PlaygroundTreeRow::Kind::story
                                     ? entry_row(state, look, tree[n])
                                     : group_row(state, look, tree[n], n));
  // Separates an empty playground from a filter that matches nothing: stories that are listed but
  // not shown read "No matches".
  if (tree.empty())
    rows = std::move(rows).child(
        entry_text(state.listed.empty() ? "No stories" : "No matches", p[PlaygroundColour::muted])
            .padding_x(8)
            .padding_top(4));
  // The 76 is the back bar and the stage controls at 38 each, and the 32 is the filter row, so a
  // change to any of those heights must be made here too. At 600 high with the strip the list gets
  // 464; a very short window gives 0 and not a negative height.
  const float list_height = std::max(height - 76 - 32 - strip, 0.0f);
  // Only the list scrolls. As it takes exactly the remaining height, the stage controls added
  // after it stay at the bottom.
  return std::move(column)
      .child(Element()
                 .column()
                 .key("playground-list")
                 .size(width, list_height)
                 .padding_x(8)
                 .padding_bottom(8)
                 .scroll(ScrollAxes::vertical)
                 .child(std::move(rows)))
      .child(stage_controls(state, p, dark, width));
}

}  // namespace oskel
