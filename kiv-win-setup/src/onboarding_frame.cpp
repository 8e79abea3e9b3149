/*
 * Composes the onboarding window from a const OnboardState: a top strip, the step dots, the page
 * for the current step and the footer, all over a backdrop. onboarding_view builds the palette
 * once and passes it to the parts that draw with it. Presses in the footer change the state by
 * calling onboard_back, onboard_continue or finish_onboarding, and the next build of the view
 * shows the result. The footer's texts come from footer_labels, which onboard_continue reads too,
 * so wording and action agree.
 */
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/surfaces.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::setup {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

// A field left focused on the previous page would make onboard_key ignore Enter and Escape, so a
// page change drops the focus.
void clear_focus(HandlerContext& context) {
  if (context.requests) context.requests->blur = true;
}

// Differs per page, and is step-wait without one, so the animated wrapper is not taken for the
// previous page's.
std::string body_key(std::optional<core::OnboardStep> page) {
  return "step-" + std::string(page ? core::onboard_step_name(*page) : "wait");
}

Element step_dots(const OnboardState& state, const ui::Palette& p) {
  // An empty element with the same key holds the place in the resume and undecided modes.
  if (state.mode != OnboardMode::full) return Element().key("dots");
  Element row = Element().key("dots").row().gap(6).height(4);
  for (std::size_t i = 0; i < full_steps().size(); ++i) {
    const bool current = i == state.step_index;
    row = std::move(row).child(
        Element()
            .key("dot-" + std::to_string(i))
            .size(current ? 16 : 4, 4)
            .radius(2)
            .background(current ? p.accent : oskel::with_alpha(p.text, 0.25f)));
  }
  return row;
}

Element footer(const OnboardState& state, const ui::Palette& p) {
  const FooterLabels labels = footer_labels(state);
  Element row = Element().key("footer").row().height(36).gap(8).margin_top(16).align_items(
      AlignKeyword::center);
  if (state.mode == OnboardMode::full && state.step_index > 0)
    row = std::move(row).child(
        ui::margins(onboarding_button("back", onboard_text(state, "onboard.back"),
                                      ButtonStyle::plain, ButtonSize::large, false, p),
                    -12, std::nullopt, std::nullopt, std::nullopt)
            .kind_name("button")
            .on_press<OnboardState>([](OnboardState& s, HandlerContext& context, Point) {
              onboard_back(s);
              clear_focus(context);
            }));
  // Takes up the free width, which pushes the buttons after it to the far end even when there is
  // no back button.
  row = std::move(row).child(ui::flex_fill(Element()));
  if (labels.secondary)
    row = std::move(row).child(
        onboarding_button("secondary", *labels.secondary, ButtonStyle::plain, ButtonSize::large,
                          false, p)
            .kind_name("button")
            .on_press<OnboardState>([](OnboardState& s, HandlerContext&, Point) {
              // The step is checked again at the press, as it may have changed since this footer
              // was built.
              if (current_step(s) == core::OnboardStep::resume) finish_onboarding(s, true);
            }));
  row = std::move(row).child(
      onboarding_button("primary", labels.primary,
                        labels.skip ? ButtonStyle::plain : ButtonStyle::accent, ButtonSize::large,
                        false, p)
          .min_width(112)
          .kind_name("button")
          .on_press<OnboardState>([](OnboardState& s, HandlerContext& context, Point) {
            onboard_continue(s);
            clear_focus(context);
          }));
  return row;
}

}  // namespace

ui::Palette onboard_palette(const core::Settings& settings, bool system_dark) {
  // Any scheme other than dark or light follows the system: with system and system_dark true,
  // dark_theme is used.
  const bool dark = settings.scheme == "dark" || (settings.scheme != "light" && system_dark);
  return ui::palette_by_theme_name(dark ? settings.dark_theme : settings.light_theme,
                                   settings.accent, dark, static_cast<float>(settings.contrast));
}

Element onboarding_view(const OnboardState& state, bool system_dark) {
  const ui::Palette p = onboard_palette(state.settings, system_dark);
  const std::optional<core::OnboardStep> page = current_step(state);
  Element body;
  if (page == core::OnboardStep::dictate)
    body = dictate_step_view(state, p);
  else if (page == core::OnboardStep::done)
    body = done_step_view(state, p);
  else
    body = onboarding_pages(state, page, p);

  oskel::PresenceSpec presence;
  presence.enter_duration = 0.3f;
  presence.exit_duration = 0.24f;
  presence.enter.opacity = 0;
  presence.enter.offset = {0, 4, 0, 0};
  presence.exit.opacity = 0;
  presence.exit.offset = {0, 4, 0, 0};
  // The -8 margins and the padding of 8 cancel out, so the page keeps its width while the wrapper
  // has room at both sides.
  Element wrapper =
      ui::margins(Element().key(body_key(page)).column(), -8, -8, std::nullopt, std::nullopt)
          .padding_x(8)
          .padding_bottom(4)
          .presence(presence)
          .child(std::move(body));
  // A minimum height of 0 lets a tall page shrink here instead of pushing the footer out.
  Element body_area =
      ui::flex_fill(Element().key("body").column()).min_height(0).child(std::move(wrapper));
  Element inner =
      ui::flex_fill(Element().column())
          .padding_x(32)
          .padding_bottom(28)
          .child(ui::margins(step_dots(state, p), std::nullopt, std::nullopt, std::nullopt, 24))
          .child(std::move(body_area))
          .child(footer(state, p));
  Element content = Element()
                        .key("onboard")
                        .column()
                        .fill()
                        .child(Element().key("top-strip").height(48))
                        .child(std::move(inner));
  return ui::panel_backdrop(p, std::move(content)).fill();
}

}  // namespace kiv::setup
