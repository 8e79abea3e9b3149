/*
 * Draws a centred card with the program's name, version and vault path, and supplies the main
 * window slot that shows it. The slot's frame factory holds the state and passes it to the view,
 * which picks one of two palettes by the window's appearance and builds the tree from the inside
 * out.
 */
#include "stand_in_window.h"

#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Color;
using oskel::Element;
using oskel::text_element;

// sRGB colours of one appearance.
struct Palette {
  Color background, card, card_edge, ink, muted, faint, accent;
};

// The values follow the member order of Palette, here and in kLight: background, card, card_edge,
// ink, muted, faint, accent. A new or moved member must be matched in both.
constexpr Palette kDark{{0.075f, 0.082f, 0.098f, 1}, {0.114f, 0.122f, 0.145f, 1},
                        {0.184f, 0.196f, 0.227f, 1}, {0.925f, 0.933f, 0.949f, 1},
                        {0.592f, 0.612f, 0.659f, 1}, {0.420f, 0.435f, 0.475f, 1},
                        {0.30f, 0.50f, 1.00f, 1}};
constexpr Palette kLight{{0.945f, 0.949f, 0.957f, 1}, {1, 1, 1, 1},
                         {0.863f, 0.871f, 0.890f, 1}, {0.094f, 0.102f, 0.122f, 1},
                         {0.388f, 0.408f, 0.451f, 1}, {0.545f, 0.561f, 0.600f, 1},
                         {0.16f, 0.38f, 0.95f, 1}};

}  // namespace

Element stand_in_view(oskel::Cx&, const StandInState& state, oskel::WindowAppearance appearance) {
  // Any appearance other than light gets the dark palette.
  const Palette& p = appearance == oskel::WindowAppearance::light ? kLight : kDark;
  // A long vault path is cut in the middle, so both its start and its last
  // folders stay readable.
  constexpr uint8_t kCutInTheMiddle = 1;
  // Built on its own and moved into the card below, where it gets its top margin. It fills the
  // card's width, which gives the single-line path a limit to be cut at.
  Element vault =
      Element()
          .key("vault")
          .column()
          .gap(4)
          .fill_width()
          .align_items(AlignKeyword::center)
          .child(text_element("Vault").key("label").font_size(11).weight(600).color(p.faint))
          .child(text_element(state.vault)
                     .key("path")
                     .font_size(13)
                     .color(p.muted)
                     .single_line()
                     .truncate(kCutInTheMiddle));
  // The card is 380 wide but may shrink. With the root's padding of 16 on each side, that begins
  // once the window is narrower than 412.
  Element card =
      Element()
          .key("card")
          .column()
          .width(380)
          .shrink(1)
          .padding_x(28)
          .padding_top(36)
          .padding_bottom(28)
          .align_items(AlignKeyword::center)
          .radius(16)
          .background(p.card)
          .border(p.card_edge, 1)
          .drop_shadow(Color{0, 0, 0, appearance == oskel::WindowAppearance::light ? 0.08f : 0.35f},
                       8, 24)
          .child(text_element("Kiv").key("title").font_size(44).weight(700).color(p.ink))
          .child(
              text_element(state.version).key("version").font_size(13).color(p.muted).margin_top(4))
          .child(Element().key("rule").size(40, 3).radius(1.5f).background(p.accent).margin_top(22))
          .child(std::move(vault).margin_top(22));
  return Element()
      .key("root")
      .fill()
      .padding(16)
      .background(p.background)
      .centred()
      .child(std::move(card));
}

oskel::WindowSlot stand_in_main_window(StandInState state) {
  oskel::WindowSlot slot;
  slot.key = "main";
  slot.spec.title = "Kiv";
  slot.spec.default_size = {800, 600};
  // The lambda is not mutable, so its state is constant and is passed on as an lvalue, not moved
  // out. The factory can therefore be called again with the same contents.
  slot.spec.make_frames = [state = std::move(state)] {
    return oskel::make_runtime_frames<StandInState>("Inter", state, &stand_in_view);
  };
  return slot;
}

}  // namespace kiv::app
