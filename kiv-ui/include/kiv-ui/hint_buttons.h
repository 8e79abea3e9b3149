#pragma once
// Two small builders the application's views share: a text button that
// passes one byte to its press function, and a row of key caps beside a
// translated label.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kiv-i18n/translate.h"
#include "kiv-ui/palette.h"
#include "oskel/view.h"

namespace kiv::ui {

// The look of a text button; `raised` gives it a fill and a soft shadow.
oskel::Element text_button_look(const Palette& palette, std::string_view key,
                                std::string_view label, bool raised);

// A button that calls `press(state, value)` on the window's state.
template <class State>
oskel::Element text_button(const Palette& palette, void (*press)(State&, std::uint8_t),
                           std::string_view key, std::string_view label, bool raised,
                           std::uint8_t value) {
  return text_button_look(palette, key, label, raised)
      .template on_press<State>([press, value](State& state, oskel::HandlerContext&, oskel::Point) {
        press(state, value);
      });
}

// The chord's key caps, then the label the key translates to; `medium`
// gives the label weight 500 instead of 400.
oskel::Element shortcut_hint_row(const Palette& palette, std::string_view chord,
                                 const i18n::TranslateFn& translate, std::string_view label_key,
                                 std::span<const i18n::Arg> arguments, bool medium = false);

}  // namespace kiv::ui
