#pragma once
// The small builders the onboarding and permission windows share: buttons,
// switches, notes, key caps, the progress bar, and the rows the pages are
// made of. They draw only; callers attach handlers.

#include <optional>
#include <string>
#include <string_view>

#include "kiv-ui/palette.h"
#include "kiv-win-setup/onboard_state.h"
#include "oskel/element.h"

namespace kiv::setup {

enum class ButtonStyle : std::uint8_t { accent = 0, outlined = 1, plain = 2 };
enum class ButtonSize : std::uint8_t { small = 0, large = 1, square = 2 };

oskel::Element onboarding_button(std::string key, std::string_view label, ButtonStyle style,
                                 ButtonSize size, bool disabled, const ui::Palette& palette);
oskel::Element onboarding_switch(std::string key, bool on, bool disabled,
                                 const ui::Palette& palette);
oskel::Element onboarding_success_note(std::string_view text, const ui::Palette& palette);
// One cap per space-separated piece of the label.
oskel::Element onboarding_keycaps(std::string_view label, const ui::Palette& palette);
// Percent cut to 0..100.
oskel::Element onboarding_progress_bar(double percent, const ui::Palette& palette);
// A check mark or a cross drawn in `color`.
oskel::Element check_icon(float size, oskel::Color color);
oskel::Element close_icon(float size, oskel::Color color);

oskel::Element onboarding_step_title(std::string_view text, const ui::Palette& palette);
oskel::Element onboarding_lead_text(std::string_view text, const ui::Palette& palette,
                                    float weight);
oskel::Element onboarding_note(std::string_view text, const ui::Palette& palette, float weight);
// A hint with a Restart button that relaunches Kiv.
oskel::Element restart_row(const OnboardState& state, std::string_view hint,
                           const ui::Palette& palette);

// The microphone's permission row; any other kind gives an empty group.
oskel::Element microphone_row(const OnboardState& state, core::PermissionKind kind,
                              std::optional<std::string> title, std::optional<std::string> detail,
                              bool compact, const ui::Palette& palette);
using StateAction = void (*)(OnboardState&);
oskel::Element toggle_row(std::string id, std::string_view title, std::string_view detail, bool on,
                          bool disabled, StateAction action, const OnboardState& state,
                          const ui::Palette& palette);
// "Hold" and the dictation key as a cap.
oskel::Element hold_key_hint(const OnboardState& state, const ui::Palette& palette);
oskel::Element key_row(std::string_view label, oskel::Element trailing, const OnboardState& state,
                       const ui::Palette& palette);
// The key label of dictation: "fn", or the chords' label.
std::string dictate_key_label(const OnboardState& state);

}  // namespace kiv::setup
