/*
 * Builds the playground's elements from the state: sidebar, stage and side column in a row, or,
 * for the closed playground, the app's own content with an optional bar below it.
 * playground_live_stage fits the column widths first, because the free stage width, the frame and
 * the drag edges follow from them. The StageContent is used up on the way: its content goes into
 * the frame, then its controls into the side column. Buttons send a PlaygroundCommand through the
 * handler's requests, while the edges change state.widths directly.
 */
#include "oskel-playground/live_stage.h"

#include <algorithm>
#include <memory>

#include "base/utf8.h"
#include "oskel-playground/palette.h"
#include "oskel-playground/playground_messages.h"
#include "oskel-playground/sidebar.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/constructors.h"
#include "oskel/controls.h"
#include "oskel/handlers.h"

namespace oskel {

namespace {

constexpr std::string_view kNoContent =
    "Add scenes to AppSpec::scenes, or stories to the playground";

Element text(std::string_view words, float size, float weight, Color colour) {
  return text_element_from_string(std::string(words)).font_size(size).weight(weight).color(colour);
}

using EdgeDrag = void (*)(PanelWidths&, float, DragPhase, float, bool, float&);
using EdgeReset = void (*)(PanelWidths&);

// The edge between a column and the stage: dragged it resizes the column
// within what the window `width` leaves, pressed twice it takes the
// column's default width. The drag keeps its start width in the drag's own
// storage, which the dispatch hands from one step of the drag to the next.
Element resize_edge(std::string key, float left, float width, float height, EdgeDrag drag,
                    EdgeReset reset) {
  constexpr std::string_view kEdgeTip = "Drag to resize; double-click for the default width";
  // The strip is seven points wide, and the callers place it so that the one-point divider runs
  // through its middle, leaving three points to grab on either side.
  return Element()
      .key(std::move(key))
      .absolute(left, 0, std::nullopt, std::nullopt)
      .size(7, height)
      .cursor(CursorKind::ColResize)
      .tooltip(kEdgeTip)
      .on<PlaygroundState>(&ElementProps::on_double_press,
                           [reset](PlaygroundState& s, HandlerContext&, Point) { reset(s.widths); })
      .on<PlaygroundState>(&ElementProps::on_drag,
                           [drag, width](PlaygroundState& s, HandlerContext& cx, Point) {
                             // Without a drag request there is neither a phase nor a carried start
                             // width, so the step is dropped.
                             if (!cx.requests || !cx.requests->drag) return;
                             DragData& step = *cx.requests->drag;
                             drag(s.widths, width, step.phase, step.delta_x,
                                  step.ended_without_release != 0, step.carried);
                           });
}

// The element setters have no one-sided margin or zero basis; these two
// places need them.
Element margin_left(Element element, float points) {
  layout_style_set(element.style,
                   [&](ExpandedStyle& e) { e.margin.left = kiv::flex::Length::pt(points); });
  return element;
}

Element spacer() {
  // Growing from a zero basis, the element takes the height its siblings leave over, which holds
  // whatever follows it at the end of the column.
  Element element = Element().grow(1).shrink(1);
  layout_style_set(element.style,
                   [](ExpandedStyle& e) { e.flex_basis = kiv::flex::Length::pt(0); });
  return element;
}

Element divider(const PlaygroundPalette& palette, float height) {
  return Element().row().size(1, height).background(palette[PlaygroundColour::hairline]);
}

// A list box of the side column: the variants or the triggers.
Element side_list(std::string key, const PlaygroundPalette& palette) {
  return Element()
      .column()
      .key(std::move(key))
      .fill_width()
      .padding(4)
      .gap(2)
      .corner_radius(12)
      .background(palette[PlaygroundColour::surface])
      .stroke(palette[PlaygroundColour::box_border], 1, 0);
}

// The label is both the element's label and its visible text, which is cut short when the row is
// too narrow. The cap shows the key that does the same as a press.
Element side_button(std::string key, const std::string& label, const PlaygroundPalette& palette,
                    const std::string& cap, Color colour, Color accent) {
  // Focus tints the button instead of ringing it.
  Color focus = accent;
  focus.a = 0.2f;
  return Element()
      .kind_name("button")
      .key(std::move(key))
      .label(label)
      .row()
      .fill_width()
      .height(28)
      .padding_x(4)
      .gap(8)
      .align_items(AlignKeyword::center)
      .corner_radius(8)
      .focusable()
      .focus_fill(focus)
      .child(keycap(Palette(palette.colours), cap))
      .child(text(label, 13, 400, colour).truncate());
}

// A line of the entry's title, keyed by its words: opening another entry
// fades the old words out and the new ones in, while a line that reads the
// same (the group of two scenes) stays as it is.
Element title_line(std::string key, std::string_view words, float size, Color colour) {
  // The two lines come with different key prefixes, so their keys stay apart even when the group
  // and the name read the same.
  key += words;
  return text(words, size, 600, colour).key(key).truncate();
}

}  // namespace

std::vector<PlaygroundTrigger> entry_triggers(const PlaygroundState& state) {
  // Without a current entry the list is whatever replay_first makes of no triggers. The check has
  // to come before the entry is indexed.
  if (state.current >= state.entries.size()) return replay_first({});
  const PlaygroundEntry& entry = state.entries[state.current];
  // A story that is only a view has nothing to set off, not even replay.
  if (entry.plain) return {};
  return replay_first(entry.triggers);
}

const std::vector<std::string>& entry_variants(const PlaygroundState& state, std::size_t entry) {
  // Static, so that the returned reference outlives the call. In the other case the reference
  // points into state.entries and holds only until that list changes.
  static const std::vector<std::string> kNone;
  return entry < state.entries.size() ? state.entries[entry].variants : kNone;
}

// Moves the controls out of the stage, so a StageContent can fill this column only once. From the
// top come title, controls, variants and triggers, each left out when there is nothing to show,
// and the key hint at the bottom.
Element playground_side_column(const PlaygroundState& state, StageContent& stage,
                               const PlaygroundPalette& palette, bool dark, Color accent,
                               float width, float height) {
  Element column =
      Element().column().key("playground-side").size(width, height).padding(12).gap(12);
  // Null when current is out of range. The title is then skipped, and entry_variants gives an
  // empty list for the same index.
  const PlaygroundEntry* entry =
      state.current < state.entries.size() ? &state.entries[state.current] : nullptr;
  if (entry) {
    const EntryTitle title = entry_title(entry->name, entry->kind);
    column = std::move(column).child(Element()
                                         .column()
                                         .key("playground-title")
                                         .padding_x(4)
                                         .gap(2)
                                         .child(title_line("playground-title-group-", title.group,
                                                           11.5f, palette[PlaygroundColour::muted]))
                                         .child(title_line("playground-title-name-", title.name, 13,
                                                           palette[PlaygroundColour::text])));
  }
  const bool has_slot = stage.controls.has_value();
  if (stage.controls) {
    // The entry's index is part of the key, so the controls of two entries don't share one slot.
    Element slot = Element()
                       .key("playground-slot-" + std::to_string(state.current))
                       .fill_width()
                       .child(*std::move(stage.controls));
    if (stage.controls_focusable) slot = std::move(slot).focusable().no_focus_ring();
    column = std::move(column).child(std::move(slot));
  }
  const std::vector<std::string>& variant_names = entry_variants(state, state.current);
  const std::size_t variant_count = variant_names.size();
  if (variant_count > 0) {
    Element variants = side_list("playground-variants", palette);
    // Buttons stop at nine because variants are chosen with the keys 1 to 9; a tenth would carry
    // the cap 10, which no single key types.
    for (std::size_t m = 0; m < std::min<std::size_t>(variant_count, 9); ++m) {
      // The entry can't be null here, since a variant count above zero needs a current entry in
      // range.
      const bool selected = m == entry->selected_variant;
      Element button =
          side_button("playground-variant-" + std::to_string(m), variant_names[m], palette,
                      std::to_string(m + 1),
                      palette[selected ? PlaygroundColour::text : PlaygroundColour::muted], accent);
      if (selected) button = std::move(button).background(palette.selection(dark));
      // The index counts from zero and the cap from one: the button marked 3 sends
      // ChooseVariant{2}, just as the 3 key does in side_zone.
      variants = std::move(variants).child(send_on_press(std::move(button), ChooseVariant{m}));
    }
    column = std::move(column).child(std::move(variants));
  }
  const std::vector<PlaygroundTrigger> listed = entry_triggers(state);
  Element triggers = side_list("playground-triggers", palette);
  for (const PlaygroundTrigger& trigger : listed) {
    std::string key = "playground-trigger-";
    // The trigger's character completes the key, so the triggers of one entry need different
    // characters to get different element keys.
    kiv::append_utf8(key, trigger.key);
    // The same choice as in find_trigger_key, so that a press on the button and its key send the
    // same command.
    PlaygroundCommand fire = trigger.key == kReplayKey
                                 ? PlaygroundCommand{Replay{}}
                                 : PlaygroundCommand{FireTrigger{trigger.key}};
    triggers = std::move(triggers).child(
        send_on_press(side_button(std::move(key), trigger.label, palette, key_label(trigger.key),
                                  palette[PlaygroundColour::text], accent),
                      std::move(fire)));
  }
  // An empty box would still show its border and padding, so a plain entry gets none.
  if (!listed.empty()) column = std::move(column).child(std::move(triggers));
  const bool focusables = variant_count > 0 || has_slot || !listed.empty();
  return std::move(column).child(spacer()).child(
      text(key_hint(state.focus, variant_count, focusables), 11.5f, 600,
           palette[PlaygroundColour::muted])
          .key("playground-hint")
          .padding_x(4)
          .wrap());
}

Element send_on_press(Element element, PlaygroundCommand command) {
  // Held by pointer: moving a variant of strings into the handler trips the
  // optimised build's maybe-uninitialized check.
  return std::move(element).on_press<PlaygroundState>(
      [command = std::make_shared<const PlaygroundCommand>(std::move(command))](
          PlaygroundState&, HandlerContext& cx, Point) {
        // A handler called without requests has nowhere to send the command, and the press does
        // nothing.
        if (cx.requests) send_playground_command(*cx.requests, *command);
      });
}

bool playground_stage_dark(const PlaygroundState& state, bool window_dark) {
  // Light and dark overrule the window; follow leaves the switch and takes the window's look.
  switch (state.theme) {
    case StageTheme::light:
      return false;
    case StageTheme::dark:
      return true;
    case StageTheme::follow:
      break;
  }
  return window_dark;
}

StageSizeMode scene_stage_mode(const PlaygroundState& state, std::size_t entry) {
  // An entry without a mode of its own is sized. The loop doesn't stop at a match, so the last
  // pair for an entry wins.
  StageSizeMode mode = StageSizeMode::sized;
  for (const auto& [scene, scene_mode] : state.scene_stages)
    if (scene == entry) mode = scene_mode;
  return mode;
}

// The first rule that applies decides: fill mode takes the free area, then comes the story's
// preferred size, then the size chosen in the state, and with none of these the free area again.
// Padded and sized modes are treated alike here.
StageFrame playground_stage_frame(const PlaygroundState& state,
                                  const std::optional<StageSize>& preferred, StageSizeMode mode,
                                  float free, float height) {
  if (mode == StageSizeMode::fill) return {{free, height}, StageFrame::Outline::none};
  if (preferred) return {*preferred, StageFrame::Outline::dashed};
  // Counts from one, with zero for no choice: 2 picks stage_sizes[1]. A number past the end of the
  // list falls through to the free area.
  const std::size_t i = state.stage_size;
  if (i > 0 && i <= state.stage_sizes.size())
    return {{state.stage_sizes[i - 1].width, state.stage_sizes[i - 1].height},
            StageFrame::Outline::preset};
  return {{free, height}, StageFrame::Outline::none};
}

bool playground_window_dark(const PlaygroundState& state, StateRef own, bool context_dark) {
  // When the hook is set its answer replaces context_dark, which it isn't given.
  return state.playground_theme_hook ? state.playground_theme_hook(own) : context_dark;
}

Element playground_live_stage(const PlaygroundState& state, StageContent stage, PlaygroundLook look,
                              float width, float height, const Cx& cx) {
  const bool dark = look.dark;
  // The accent and the focus ring are looked up by the context's look, while the palettes follow
  // look.dark; the two can differ.
  const std::size_t context_look = look.context_dark ? 1 : 0;
  const Color accent = cx.accent(context_look);
  const PlaygroundPalette palette = playground_palette(dark);
  // The stage can have a theme other than the window's, so its background, the no-content text and
  // the preset outline take their colours from a second palette.
  const PlaygroundPalette stage_palette = playground_palette(playground_stage_dark(state, dark));
  const auto [sidebar_width, side_width] =
      fit_panel_widths(state.widths.sidebar_width, state.widths.side_width, width);
  // The 2 is the width of both dividers. A window 1200 wide with columns of 240 and 260 leaves
  // 698; one too narrow for the columns leaves 0 instead of a negative width.
  const float free = std::max(width - sidebar_width - side_width - 2, 0.0f);
  Element content = stage.content
                        ? *std::move(stage.content)
                        : Element().column().centred().child(
                              text(kNoContent, 13, 400, stage_palette[PlaygroundColour::muted]));
  const StageFrame placed =
      playground_stage_frame(state, stage.preferred, stage.mode, free, height);
  // Both forms of the frame below start from this size. The padded one takes 24 points off each
  // side, so a stage 400 wide gives content 352 wide, and one narrower than 48 gives zero.
  const auto [stage_width, stage_height] = placed.size;
  const std::string frame_key = playground_stage_key(state.open_generation);
  // Padded, the content keeps a margin inside the size and takes the height
  // it wants.
  Element frame =
      stage.mode == StageSizeMode::padded
          ? Element()
                .column()
                .key(frame_key)
                .size(stage_width, stage_height)
                .child(Element()
                           .key("playground-margin")
                           .width(stage_width)
                           .padding(24)
                           .child(std::move(content).width(std::max(stage_width - 48, 0.0f))))
          : Element()
                .row()
                .key(frame_key)
                .size(stage_width, stage_height)
                .child(std::move(content).size(stage_width, stage_height));
  if (placed.outline == StageFrame::Outline::dashed) {
    // A story's own size: its bounds, drawn quietly in the window's colours.
    Color edge = palette[PlaygroundColour::muted];
    edge.a = 0.35f;
    frame = std::move(frame).border(edge, 1).dash(4, 3);
  } else if (placed.outline == StageFrame::Outline::preset) {
    // This outline lies on the stage's background, so it takes the stage's palette; the window's
    // hairline colour may not suit it when the themes differ.
    frame = std::move(frame).stroke(stage_palette[PlaygroundColour::hairline], 1, 0);
  }
  Element stage_area = Element()
                           .column()
                           .size(free, height)
                           .background(stage_palette[PlaygroundColour::background])
                           .centred()
                           .corner_radius(0)
                           .child(std::move(frame));
  // The ring is an absolute child pinned to all four sides, so it outlines the whole area without
  // moving the frame inside it.
  if (state.focus == PlaygroundFocusRegion::stage)
    stage_area = std::move(stage_area)
                     .child(Element()
                                .key("playground-stage-ring")
                                .absolute(0, 0, 0, 0)
                                .border(cx.focus_ring(context_look), 2));
  // Sidebar, divider, stage, divider and side column add up to the window's width unless the
  // columns alone exceed it. The two drag edges are absolute and add nothing, but their offsets
  // repeat these sums, so a change to the divider width must be made there and in the free width
  // too.
  return Element()
      .row()
      .key("playground")
      .size(width, height)
      .background(palette[PlaygroundColour::background])
      .child(playground_sidebar(state, palette, dark, accent, cx.top_inset, sidebar_width, height))
      .child(divider(palette, height))
      .child(std::move(stage_area))
      .child(divider(palette, height))
      .child(playground_side_column(state, stage, palette, dark, accent, side_width, height))
      .child(resize_edge("playground-sidebar-edge", sidebar_width - 3, width, height,
                         drag_sidebar_edge, reset_sidebar_width))
      .child(resize_edge("playground-side-edge", width - side_width - 4, width, height,
                         drag_side_edge, reset_side_width));
}

Element playground_closed(const PlaygroundState& state, Element own, bool dark, float width,
                          float height) {
  // Without the bar the app's content goes back as it came, neither wrapped nor given a size.
  if (!state.closed_bar) return own;
  const PlaygroundPalette palette = playground_palette(dark);
  // The hint is given the number of listed entries, which can differ from the number in
  // state.entries.
  const std::size_t count = state.listed.size();
  std::optional<std::string> chord;
  // The chord stays empty when no shortcut is set, and closed_bar_hint gets it that way.
  if (state.playground_open_shortcut) chord = shortcut_label(*state.playground_open_shortcut);
  Element open = send_on_press(
      margin_left(Element()
                      .kind_name("button")
                      .key("playground-open")
                      .label("Open the playground")
                      .row()
                      .height(20)
                      .padding_x(6)
                      .gap(6)
                      .align_items(AlignKeyword::center)
                      .corner_radius(5)
                      .background(kTransparent)
                      .second_fill(palette[PlaygroundColour::hover])
                      .further_color(palette[PlaygroundColour::pressed])
                      .child(icon_element(playground_icon("playground-grid"), 12)
                                 .color(palette[PlaygroundColour::muted]))
                      .child(text("Playground", 12, 500, palette[PlaygroundColour::muted])),
                  4),
      OpenPlayground{});
  // The bar takes 26 points, a hairline of 1 and a row of 25, and the app's content gets the rest:
  // 574 of 600. Changing one of these heights means changing the others. In a window lower than
  // the bar the content's height is zero.
  return Element()
      .column()
      .key("playground-closed")
      .size(width, height)
      .child(std::move(own).size(width, std::max(height - 26, 0.0f)))
      .child(Element()
                 .column()
                 .fill_width()
                 .height(26)
                 .background(palette[PlaygroundColour::background])
                 .child(Element().row().fill_width().height(1).background(
                     palette[PlaygroundColour::hairline]))
                 .child(Element()
                            .row()
                            .fill_width()
                            .height(25)
                            .align_items(AlignKeyword::center)
                            .justify_content(AlignKeyword::space_between)
                            .child(std::move(open))
                            .child(text(closed_bar_hint(count, chord), 12, 500,
                                        palette[PlaygroundColour::muted])
                                       .padding_right(10))));
}

}  // namespace oskel
