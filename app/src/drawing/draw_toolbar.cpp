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
#include "kiv-ui/keycaps.h"
#include "kiv-ui/palette.h"
#include "oskel-motion/color.h"
#include "oskel/constructors.h"
#include "oskel/handlers.h"

namespace kiv::app {

namespace {

using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

constexpr const char* kToolLetters[9] = {"V", "H", "P", "E", "L", "A", "R", "O", "T"};
constexpr const char* kToolIcons[9] = {
    "lucide-mouse-pointer-2", "lucide-hand",   "lucide-pencil", "lucide-eraser", "lucide-minus",
    "lucide-arrow-up-right",  "lucide-square", "lucide-circle", "lucide-type"};
constexpr const char* kInkNames[6] = {"ink", "red", "amber", "green", "blue", "violet"};

oskel::Color ink_color(draw::InkColor ink, bool dark) {
  const draw::Rgb rgb = draw::ink_rgb(ink, dark);
  return {oskel::srgb_decode(rgb.r / 255.0f), oskel::srgb_decode(rgb.g / 255.0f),
          oskel::srgb_decode(rgb.b / 255.0f), 1};
}

template <class F>
oskel::EventHandler on_doc(F f) {
  return oskel::on_state<DrawWindowState>(
      [f](DrawWindowState& state, HandlerContext&, Point) { f(state.model.doc); });
}

Element small_button(std::string key, Element content, std::string tooltip) {
  return Element()
      .key(key)
      .size(24, 24)
      .radius(8)
      .centred()
      .tooltip(tooltip)
      .cursor(oskel::CursorKind::Pointer)
      .child(std::move(content));
}

Element divider(const ui::Palette& palette) {
  return Element().size(1, 16).margin_x(2).background(palette.surface);
}

Element icon(std::string_view name, oskel::Color color) {
  return oskel::icon_element(name, 12).color(color);
}

// The label, then the hint as key caps, one per word.
Element action_button(std::string key, std::string_view label, std::string_view hint, bool enabled,
                      const ui::Palette& palette, oskel::Color text, oskel::Color hint_color,
                      std::optional<oskel::Color> fill, std::optional<oskel::Color> hover,
                      draw::DrawKeyOutcome request) {
  Element button = Element()
                       .key(key)
                       .row()
                       .height(24)
                       .padding_x(8)
                       .gap(6)
                       .radius(8)
                       .align_items(flex::AlignKeyword::center)
                       .child(oskel::text_element(label).font_size(12).weight(500).color(text))
                       .child(ui::keycap_hint(hint, palette, hint_color, 16));
  if (fill) button = std::move(button).background(*fill);
  if (!enabled) return std::move(button).opacity(0.5f);
  if (hover) button = std::move(button).second_fill(*hover);
  return std::move(button)
      .cursor(oskel::CursorKind::Pointer)
      .on_press(on_doc([request](draw::DrawDoc& doc) { doc.pending_action = request; }));
}

bool undo_available(const draw::DrawDoc& doc) {
  return !doc.undo.empty() || (doc.open_edit && !doc.open_edit->empty());
}

}  // namespace

void choose_draw_tool(draw::DrawDoc& doc, draw::DrawTool tool) {
  if (tool == draw::DrawTool::hand && doc.annotate) return;
  draw::finish_text_edit(doc);
  doc.tool = tool;
  if (tool != draw::DrawTool::select) doc.selection.clear();
  doc.revision += 1;
}

Element draw_header_view(const draw::DrawDoc& doc, const ui::Palette& palette) {
  const bool dark = palette.dark;
  const draw::DrawLabels& labels = doc.labels;
  // The hover background of every button that is not the active one.
  const oskel::Color hover = oskel::with_alpha(palette.text, 0.1f);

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
          .child(oskel::text_element((doc.annotate || doc.underlay) ? labels.title_annotate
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
  for (std::uint8_t t = 0; t < 9; ++t) {
    const auto tool = static_cast<draw::DrawTool>(t);
    if (tool == draw::DrawTool::hand && doc.annotate) continue;
    const bool active = doc.tool == tool;
    Element button = small_button(std::string("tool-") + kToolLetters[t],
                                  icon(kToolIcons[t], active ? palette.background : palette.text),
                                  labels.tools[t] + "  " + kToolLetters[t])
                         .on_press(on_doc([tool](draw::DrawDoc& d) { choose_draw_tool(d, tool); }));
    if (active) button = std::move(button).background(palette.text);
    if (!active) button = std::move(button).second_fill(hover);
    toolbar = std::move(toolbar).child(std::move(button));
  }
  toolbar = std::move(toolbar).child(divider(palette));
  for (std::uint8_t c = 0; c < 6; ++c) {
    const auto ink = static_cast<draw::InkColor>(c);
    Element disc = Element().size(14, 14).radius(7).background(ink_color(ink, dark));
    if (doc.color == ink)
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
    toolbar = std::move(toolbar).child(
        small_button(std::string("color-") + kInkNames[c], std::move(disc), kInkNames[c])
            .second_fill(hover)
            .on_press(on_doc([ink](draw::DrawDoc& d) { draw::set_style(d, ink, std::nullopt); })));
  }
  toolbar = std::move(toolbar).child(divider(palette));
  for (std::uint8_t s = 0; s < 3; ++s) {
    const auto size = static_cast<draw::InkSize>(s);
    const float dot = s * 3.0f + 4;
    const std::string number = std::to_string(s + 1);
    std::string tooltip = labels.size_n;
    if (auto at = tooltip.find("{n}"); at != std::string::npos) tooltip.replace(at, 3, number);
    Element button =
        small_button("size-" + number,
                     Element().size(dot, dot).radius(dot / 2).background(palette.text),
                     tooltip + "  " + number)
            .on_press(on_doc([size](draw::DrawDoc& d) { draw::set_style(d, std::nullopt, size); }));
    if (doc.size == size)
      button = std::move(button).background(oskel::with_alpha(palette.text, 0.1f));
    if (doc.size != size) button = std::move(button).second_fill(hover);
    toolbar = std::move(toolbar).child(std::move(button));
  }
  toolbar = std::move(toolbar).child(divider(palette));
  Element undo =
      small_button("undo", icon("lucide-undo-2", palette.text), labels.undo + "  Ctrl Z");
  undo = undo_available(doc) ? std::move(undo).on_press(on_doc(&draw::draw_undo))
                             : std::move(undo).opacity(0.4f);
  Element redo =
      small_button("redo", icon("lucide-redo-2", palette.text), labels.redo + "  Ctrl \u21e7 Z");
  redo = !doc.redo.empty() ? std::move(redo).on_press(on_doc(&draw::draw_redo))
                           : std::move(redo).opacity(0.4f);
  if (undo_available(doc)) undo = std::move(undo).second_fill(hover);
  if (!doc.redo.empty()) redo = std::move(redo).second_fill(hover);
  toolbar = std::move(toolbar).child(std::move(undo)).child(std::move(redo));

  const bool has_items = !doc.items.empty();
  // The Save button's caps sit on the accent: tinted with its text colour.
  ui::Palette on_accent = palette;
  on_accent.fill = oskel::with_alpha(palette.on_accent, 0.12f);
  Element actions =
      Element()
          .row()
          .min_width(112)
          .gap(4)
          .justify_content(flex::AlignKeyword::end)
          .child(action_button("copy", labels.copy, "Ctrl C", has_items, palette, palette.text,
                               palette.muted, std::nullopt, std::nullopt,
                               draw::DrawKeyOutcome::copy_image))
          .child(action_button("save", doc.annotate ? labels.save_to_inbox : labels.save_to_note,
                               "Ctrl \u21b5", has_items, on_accent, palette.on_accent,
                               oskel::with_alpha(palette.on_accent, 0.7f), palette.accent,
                               ui::accent_hover(palette, palette.background),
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
