// The draw window's header row: logo and title, the floating pill of tools,
// ink colours, sizes and undo/redo, and the Copy and Save buttons. Every
// handler only changes the drawing; Copy and Save leave their request for
// the window's next frame.

#include "kiv-app/draw_toolbar.h"

#include <string>

#include "kiv-draw/doc.h"
#include "kiv-draw/ink.h"
#include "kiv-draw/selection.h"
#include "kiv-icon/program_icon.h"
#include "kiv-ui/palette.h"
#include "oskel/constructors.h"
#include "oskel/controls.h"
#include "oskel/handlers.h"

namespace kiv::app {

namespace {

using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

// Both tool tables are indexed by the number of the DrawTool, as is labels.tools, so their order
// must follow that enum. The letters also form the buttons' keys and are shown as shortcuts.
constexpr const char* kToolLetters[9] = {"V", "H", "P", "E", "L", "A", "R", "O", "T"};
constexpr const char* kToolIcons[9] = {
    "lucide-mouse-pointer-2", "lucide-hand",   "lucide-pencil", "lucide-eraser", "lucide-minus",
    "lucide-arrow-up-right",  "lucide-square", "lucide-circle", "lucide-type"};
// Indexed by the number of the InkColor. The names serve as button keys and, untranslated, as
// tooltips.
constexpr const char* kInkNames[6] = {"ink", "red", "amber", "green", "blue", "violet"};

// The disc shows the ink exactly as the canvas draws it, in the same terms
// as the palette's colours.
oskel::Color ink_color(draw::InkColor ink, bool dark) {
  // The ink comes in steps of 0 to 255 and the framework takes 0 to 1, so 51 becomes 0.2. The disc
  // is always opaque.
  const draw::Rgb rgb = draw::ink_rgb(ink, dark);
  return {rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, 1};
}

// Wraps a function on the drawing as a press handler. It passes on the document alone, so a button
// made this way can't reach the window or its requests.
template <class F>
oskel::EventHandler on_doc(F f) {
  return oskel::on_state<DrawWindowState>(
      [f](DrawWindowState& state, HandlerContext&, Point) { f(state.model.doc); });
}

Element icon(std::string_view name, oskel::Color color) {
  return oskel::icon_element(name, 12).color(color);
}

// Copy and Save: the label, then the hint as key caps, one per word.
Element action_button(std::string key, std::string_view label, std::string_view hint, bool enabled,
                      oskel::Color text, oskel::Color hint_color, std::optional<oskel::Color> fill,
                      std::optional<oskel::Color> hover, draw::DrawKeyOutcome request) {
  // The button only records `request` in the document; draw_window_tick picks it up and carries it
  // out.
  Element button = oskel::draw_labelled_button(key, label, hint, text, hint_color);
  if (fill) button = std::move(button).background(*fill);
  // Returns before the hover fill and the press handler are added, so a faded button can't leave a
  // request.
  if (!enabled) return std::move(button).opacity(0.5f);
  if (hover) button = std::move(button).second_fill(*hover);
  return std::move(button)
      .cursor(oskel::CursorKind::Default)
      .on_press(on_doc([request](draw::DrawDoc& doc) { doc.pending_action = request; }));
}

// A group still being gathered counts as well, so undo is offered before that group has become a
// step of its own. An empty group does not count.
bool undo_available(const draw::DrawDoc& doc) {
  return !doc.undo_steps.empty() || (doc.pending_group && !doc.pending_group->empty());
}

}  // namespace

// The framework's controls get these colours by position, so the order matters and not only the
// set.
std::array<oskel::Color, 8> draw_control_palette(const ui::Palette& p) {
  return {p.background, p.border, p.surface, p.text, p.fill, p.muted, p.accent, p.on_accent};
}

// The same path serves any caller that changes tools, so the rules for a change are kept here and
// not in the button.
void choose_draw_tool(draw::DrawDoc& doc, draw::DrawTool tool) {
  // The hand is refused while annotating, in step with the toolbar, which leaves its button out.
  // Nothing else is touched then, not even an open text edit.
  if (tool == draw::DrawTool::hand && doc.annotate_mode) return;
  // Text being typed is finished while the old tool is still set.
  draw::finish_text_edit(doc);
  doc.tool = tool;
  // Only the select tool keeps a selection; choosing any other clears it.
  if (tool != draw::DrawTool::select) doc.selection.clear();
  // Raised even when the same tool is chosen again, since finishing the text may have changed the
  // drawing.
  doc.revision += 1;
}

// Builds the whole row afresh from the document and changes nothing itself. Title, toolbar and
// actions are spread over the width, with the title the part that is allowed to shrink.
Element draw_header_view(const draw::DrawDoc& doc, const ui::Palette& palette) {
  const bool dark = palette.dark;
  const draw::DrawLabels& labels = doc.draw_labels;
  // The least width of 112 is the same as that of the actions at the other end. The annotate title
  // is also used outside annotate mode when the drawing has a picture.
  Element title =
      Element()
          .row()
          .shrink(1)
          .min_width(112)
          .padding_left(80)
          .gap(6)
          .align_items(flex::AlignKeyword::center)
          .child(icon::program_icon(16, 4.5f).border(
              dark ? oskel::Color{1, 1, 1, 0.1f} : oskel::Color{0, 0, 0, 0.1f}, 1))
          .child(oskel::text_element((doc.annotate_mode || doc.picture) ? labels.title_annotate
                                                                        : labels.title_draw)
                     .font_size(13)
                     .weight(500)
                     .color(palette.text)
                     .single_line()
                     .truncate());

  Element toolbar = Element()
                        .kind_name("group")
                        .key("toolbar")
                        .row()
                        .background(oskel::with_alpha(palette.border, 0.92f))
                        .radius(16.8f)
                        .shadow({0, 0, 0, 1, oskel::with_alpha(palette.text, 0.08f), false})
                        .padding_x(4)
                        .padding_y(2)
                        .gap(2)
                        .align_items(flex::AlignKeyword::center);
  const std::array<oskel::Color, 8> colours = draw_control_palette(palette);
  // The counter is cast to the tool, so the bound must equal the length of the tables above and
  // the number of tools to be shown.
  for (std::uint8_t t = 0; t < 9; ++t) {
    const auto tool = static_cast<draw::DrawTool>(t);
    if (tool == draw::DrawTool::hand && doc.annotate_mode) continue;
    const bool active = doc.tool == tool;
    // The key is made from the letter, giving "tool-V" for the first. An active tool draws its
    // icon in the background colour, to stand out from the button's filled state.
    toolbar = std::move(toolbar).child(
        oskel::draw_icon_button(std::string("tool-") + kToolLetters[t], colours, active, true)
            .tooltip_with_shortcut(labels.tools[t], kToolLetters[t])
            .child(icon(kToolIcons[t], active ? palette.background : palette.text))
            .on_press(on_doc([tool](draw::DrawDoc& d) { choose_draw_tool(d, tool); })));
  }
  toolbar = std::move(toolbar).child(oskel::draw_separator(colours));
  for (std::uint8_t c = 0; c < 6; ++c) {
    const auto ink = static_cast<draw::InkColor>(c);
    // The plain disc is 14 across. The chosen one is set in a circle of 18 in the background
    // colour and that in one of 21 in the text colour, which leaves a gap of 2 and a ring 1.5
    // thick.
    Element disc = Element().size(14, 14).radius(7).background(ink_color(ink, dark));
    if (doc.current_color == ink)
      disc = Element()
                 .size(21, 21)
                 .radius(10.5f)
                 .background(palette.text)
                 .centred()
                 .child(Element()
                            .size(18, 18)
                            .radius(9)
                            .background(palette.background)
                            .centred()
                            .child(std::move(disc)));
    // Never shown as chosen: the ring around the disc says it.
    toolbar = std::move(toolbar).child(
        oskel::draw_icon_button(std::string("color-") + kInkNames[c], colours, false, true)
            .tooltip(kInkNames[c])
            .child(std::move(disc))
            .on_press(on_doc([ink](draw::DrawDoc& d) { draw::set_style(d, ink, std::nullopt); })));
  }
  toolbar = std::move(toolbar).child(oskel::draw_separator(colours));
  for (std::uint8_t s = 0; s < 3; ++s) {
    const auto size = static_cast<draw::InkSize>(s);
    // Gives dots of 4, 7 and 10 for the three sizes, while the button around them stays 24 square.
    const float dot = s * 3.0f + 4;
    const std::string number = std::to_string(s + 1);
    // The label is a pattern with "{n}" in it, three characters that are replaced by 1, 2 or 3. A
    // label without the mark is shown as it is.
    std::string tooltip = labels.size_n;
    if (auto at = tooltip.find("{n}"); at != std::string::npos) tooltip.replace(at, 3, number);
    // The chosen size keeps the faint fill that the others show on hover.
    const oskel::Color hover = oskel::with_alpha(palette.text, 0.1f);
    Element button =
        Element()
            .key("size-" + number)
            .size(24, 24)
            .radius(8)
            .centred()
            .tooltip_with_shortcut(tooltip, number)
            .cursor(oskel::CursorKind::Default)
            .child(Element().size(dot, dot).radius(dot / 2).background(palette.text))
            .on_press(on_doc([size](draw::DrawDoc& d) { draw::set_style(d, std::nullopt, size); }));
    // The chosen size gets the fill for good and no hover fill, as the two would look the same.
    button = doc.current_size == size ? std::move(button).background(hover)
                                      : std::move(button).second_fill(hover);
    toolbar = std::move(toolbar).child(std::move(button));
  }
  toolbar = std::move(toolbar).child(oskel::draw_separator(colours));
  // Worked out once and used twice below, for how the button looks and for whether it has a
  // handler.
  const bool can_undo = undo_available(doc), can_redo = !doc.redo_steps.empty();
  Element undo = oskel::draw_icon_button("undo", colours, false, can_undo)
                     .tooltip_with_shortcut(labels.undo, "Ctrl Z")
                     .child(icon("lucide-undo-2", palette.text));
  // Without a step to take back, the button stays in its place but gets no handler, so the row
  // does not shift as steps come and go.
  if (can_undo) undo = std::move(undo).on_press(on_doc(&draw::draw_undo));
  Element redo = oskel::draw_icon_button("redo", colours, false, can_redo)
                     .tooltip_with_shortcut(labels.redo, "Ctrl \u21e7 Z")
                     .child(icon("lucide-redo-2", palette.text));
  if (can_redo) redo = std::move(redo).on_press(on_doc(&draw::draw_redo));
  toolbar = std::move(toolbar).child(std::move(undo)).child(std::move(redo));

  // Copy and Save are both held back until the drawing has at least one item.
  const bool has_items = !doc.items.empty();
  // Copy is given no fill and no hover colour, while Save has the accent fill. Save's label
  // follows the mode: the inbox when annotating, the note otherwise.
  Element actions =
      Element()
          .row()
          .min_width(112)
          .gap(4)
          .justify_content(flex::AlignKeyword::end)
          .child(action_button("copy", labels.copy, "Ctrl C", has_items, palette.text,
                               palette.muted, std::nullopt, std::nullopt,
                               draw::DrawKeyOutcome::copy_image))
          .child(action_button(
              "save", doc.annotate_mode ? labels.save_to_inbox : labels.save_to_note, "Ctrl \u21b5",
              has_items, palette.on_accent, oskel::with_alpha(palette.on_accent, 0.7f),
              palette.accent, ui::accent_hover(palette, palette.background),
              draw::DrawKeyOutcome::save_to_note));

  return Element()
      .kind_name("group")
      .key("header")
      .row()
      .min_height(38)
      .padding_top(4)
      .padding_bottom(4)
      .padding_right(10)
      .gap(8)
      .align_items(flex::AlignKeyword::center)
      .justify_content(flex::AlignKeyword::space_between)
      .child(std::move(title))
      .child(std::move(toolbar))
      .child(std::move(actions));
}

}  // namespace kiv::app
