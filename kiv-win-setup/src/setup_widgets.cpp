#include "kiv-win-setup/setup_widgets.h"

#include <algorithm>
#include <cmath>

#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "kiv-win-setup/named_images.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/scheme_preview.h"
#include "kiv-win-setup/setup_tasks.h"
#include "kiv-win-setup/setup_text.h"
#include "oskel/constructors.h"

namespace kiv::setup {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

struct ButtonMetrics {
  float height, radius, padding, text_size, line_height;
};

ButtonMetrics metrics_of(ButtonSize size) {
  switch (size) {
    case ButtonSize::small:
      return {24, 9.6f, 9, 12, 16};
    case ButtonSize::large:
      return {36, 12, 11, 14, 20};
    case ButtonSize::square:
      return {24, 9.6f, 0, 12, 16};
  }
  return {24, 9.6f, 9, 12, 16};
}

Element focus_look(Element element, const ui::Palette& palette) {
  return std::move(element)
      .focusable()
      .focus_ring(with_alpha(palette.accent, 0.5f), 3, 0)
      .cursor(oskel::CursorKind::Pointer);
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

Element onboarding_button(std::string key, std::string_view label, ButtonStyle style,
                          ButtonSize size, bool disabled, const ui::Palette& p) {
  const ButtonMetrics m = metrics_of(size);
  oskel::Color fill = oskel::kTransparent;
  oskel::Color text = p.text;
  std::optional<oskel::Color> border;
  // The hover fill is laid over the button's own fill, so each is the
  // layer that turns that fill into the style's hover colour on the window.
  oskel::Color hover = oskel::kTransparent;
  switch (style) {
    case ButtonStyle::accent:
      // The accent at 0.8 over the window: a fifth of the window over it.
      fill = p.accent;
      text = p.on_accent;
      hover = with_alpha(p.background, 0.2f);
      break;
    case ButtonStyle::outlined:
      fill = p.dark ? with_alpha(p.border, 0.3f) : p.background;
      border = p.border;
      // Dark: from the border at 0.3 to the border at 0.5.
      hover = p.dark ? with_alpha(p.border, 0.2f / 0.7f) : p.fill;
      break;
    case ButtonStyle::plain:
      hover = p.dark ? with_alpha(p.fill, 0.5f) : p.fill;
      break;
  }
  Element button = Element()
                       .key(std::move(key))
                       .row()
                       .height(m.height)
                       .radius(m.radius)
                       .padding_x(m.padding)
                       .gap(4)
                       .align_items(AlignKeyword::center)
                       .justify_content(AlignKeyword::center)
                       .background(fill);
  if (size == ButtonSize::square) button = std::move(button).width(m.height);
  if (border) button = std::move(button).border(*border, 1);
  // The label is keyed by its words: when a step changes them ("Continue"
  // to "Open inbox") the old label fades out while the new one fades in,
  // instead of the glyphs being replaced in one frame.
  if (!label.empty())
    button = std::move(button).child(ui::text_line(label, m.text_size, 500, m.line_height, text)
                                         .key("label-" + std::string(label))
                                         .single_line());
  if (disabled) return std::move(button).opacity(0.5f);
  return focus_look(std::move(button).press_scale(0.96f).second_fill(hover), p);
}

namespace {

Element knob_shadow(Element knob, const ui::Palette& p) {
  if (p.dark) return knob;
  return std::move(knob).drop_shadow(oskel::Color{0, 0, 0, 0.22f}, 1, 2);
}

}  // namespace

Element onboarding_switch(std::string key, bool on, bool disabled, const ui::Palette& p) {
  // Light mode's border and background are both cream: an off switch takes
  // the muted ink as its track and a white knob with a soft shadow.
  const oskel::Color off_track = p.dark ? with_alpha(p.border, 0.8f) : with_alpha(p.muted, 0.32f);
  const oskel::Color knob =
      on ? (p.dark ? p.on_accent : oskel::kWhite) : (p.dark ? p.text : oskel::kWhite);
  Element track =
      Element()
          .key(std::move(key))
          .kind_name("switch")
          .size(24, 14)
          .radius(7)
          .background(on ? p.accent : off_track)
          .spring_transition(0.25f, 0)
          .child(knob_shadow(Element().key("knob").size(12, 12).radius(6).background(knob).absolute(
                                 on ? 11.0f : 1.0f, 1.0f, std::nullopt, std::nullopt),
                             p));
  if (disabled) return std::move(track).opacity(0.5f);
  return focus_look(std::move(track), p);
}

Element check_icon(float size, oskel::Color color) {
  return oskel::icon_element("lucide-check", size).color(color);
}

Element close_icon(float size, oskel::Color color) {
  return oskel::icon_element("lucide-x", size).color(color);
}

Element onboarding_success_note(std::string_view text, const ui::Palette& p) {
  return Element()
      .key("success-note")
      .row()
      .gap(4)
      .align_items(AlignKeyword::center)
      .child(check_icon(14, p.accent))
      .child(ui::text_line(text, 12, 500, 18, p.accent));
}

Element onboarding_keycaps(std::string_view label, const ui::Palette& p) {
  Element row = Element().row().gap(4).align_items(AlignKeyword::center);
  while (!label.empty()) {
    const std::size_t space = label.find(' ');
    const std::string_view piece = label.substr(0, space);
    label = space == std::string_view::npos ? std::string_view{} : label.substr(space + 1);
    if (piece.empty()) continue;
    row = std::move(row).child(Element()
                                   .row()
                                   .min_width(20)
                                   .min_height(20)
                                   .padding_x(6)
                                   .radius(5)
                                   .align_items(AlignKeyword::center)
                                   .justify_content(AlignKeyword::center)
                                   .background(p.fill)
                                   .border(p.border, 1)
                                   .child(ui::shortcut_keycap_glyph(11.5f, piece, p.text))
                                   .opacity(0.8f));
  }
  return row;
}

Element onboarding_progress_bar(double percent, const ui::Palette& p) {
  const float fraction = static_cast<float>(std::clamp(percent, 0.0, 100.0) / 100.0);
  Element fill = ui::width_fraction(Element().key("progress-fill"), fraction)
                     .height(4)
                     .radius(2)
                     .background(p.accent);
  return ui::width_fraction(Element().key("progress"), 1)
      .height(4)
      .radius(2)
      .background(p.fill)
      .child(std::move(fill));
}

Element onboarding_step_title(std::string_view text, const ui::Palette& p) {
  Element title = ui::text_line(text, 22, 500, 28, p.text).wrap();
  oskel::TextStyle style = title.text ? title.text->style : oskel::TextStyle{};
  style.letter_spacing = -0.55f;
  return std::move(title).font(std::move(style));
}

Element onboarding_lead_text(std::string_view text, const ui::Palette& p, float weight) {
  return ui::margins(ui::text_line(text, 13, weight, 21.125f, p.muted).wrap(), std::nullopt,
                     std::nullopt, 8, std::nullopt);
}

Element onboarding_note(std::string_view text, const ui::Palette& p, float weight) {
  return Element().row().padding_x(2).child(
      ui::flex_fill(ui::text_line(text, 12, weight, 19.5f, p.muted).wrap()).min_width(0));
}

Element restart_row(const OnboardState& state, std::string_view hint, const ui::Palette& p) {
  Element button = onboarding_button("restart", onboard_text(state, "onboard.restart"),
                                     ButtonStyle::outlined, ButtonSize::small, false, p)
                       .kind_name("button")
                       .on_press<OnboardState>([](OnboardState& s, HandlerContext&, Point) {
                         if (s.host) s.host->restart();
                         if (s.host_sink.quit) s.host_sink.quit();
                       });
  return Element()
      .key("restart-row")
      .row()
      .gap(12)
      .padding_x(2)
      .align_items(AlignKeyword::center)
      .child(ui::flex_fill(ui::text_line(hint, 12, onboard_weight(state), 19.5f, p.muted).wrap())
                 .min_width(0))
      .child(std::move(button));
}

Element microphone_row(const OnboardState& state, core::PermissionKind kind,
                       std::optional<std::string> title, std::optional<std::string> detail,
                       bool compact, const ui::Palette& p) {
  if (kind != core::PermissionKind::microphone) return Element();
  const core::PermissionRow* row = nullptr;
  for (const core::PermissionRow& candidate : state.permissions)
    if (candidate.kind == kind) {
      row = &candidate;
      break;
    }
  const float weight = onboard_weight(state);
  Element column =
      ui::flex_fill(Element().column())
          .min_width(0)
          .child(ui::text_line(title ? *title : onboard_text(state, "grant.microphone.title"), 13,
                               weight, 19.5f, p.text));
  // Without a capture device there is nothing to allow: say what to do.
  // Allow then looks again.
  const std::string shown_detail = detail ? *detail
                                   : row && !row->granted
                                       ? onboard_text(state, "grant.microphone.none")
                                   : row ? row->detail
                                         : std::string();
  if (row && !compact)
    column = std::move(column).child(
        ui::text_line(shown_detail, 11.5f, weight, 15.8125f, p.muted).wrap());
  Element trailing;
  if (row && row->granted) {
    trailing = onboarding_success_note(onboard_text(state, "common.allowed"), p);
  } else {
    // Linux asks no one for the microphone: a row that is not granted has no
    // device, and the button looks again rather than offering to allow.
    const bool no_device = row && !row->granted;
    trailing = onboarding_button("allow-microphone",
                                 onboard_text(state, no_device ? "common.retry" : "common.allow"),
                                 compact ? ButtonStyle::outlined : ButtonStyle::accent,
                                 ButtonSize::small, false, p)
                   .kind_name("button")
                   .on_press<OnboardState>([](OnboardState& s, HandlerContext&, Point) {
                     start_request_permission_task(s, core::PermissionKind::microphone);
                   });
  }
  Element line = Element()
                     .key("grant-microphone")
                     .row()
                     .gap(12)
                     .align_items(AlignKeyword::center)
                     .child(std::move(column))
                     .child(std::move(trailing));
  if (compact) return std::move(line).min_height(36).padding_y(6);
  return ui::flex_fill(std::move(line))
      .background(p.surface)
      .border(p.border, 1)
      .radius(10.9f)
      .padding_x(12)
      .padding_y(10);
}

Element toggle_row(std::string id, std::string_view title, std::string_view detail, bool on,
                   bool disabled, StateAction action, const OnboardState& state,
                   const ui::Palette& p) {
  const float weight = onboard_weight(state);
  Element texts =
      ui::flex_fill(Element().column())
          .min_width(0)
          .child(ui::text_line(title, 13, weight, 19.5f, p.text))
          .child(ui::margins(ui::text_line(detail, 11.5f, weight, 15.8125f, p.muted).wrap(),
                             std::nullopt, std::nullopt, 2, std::nullopt));
  Element toggle = onboarding_switch(id, on, disabled, p);
  if (!disabled)
    toggle = std::move(toggle).kind_name("button").on_press<OnboardState>(
        [action](OnboardState& s, HandlerContext&, Point) { action(s); });
  return Element()
      .key("row-" + id)
      .row()
      .padding_x(12)
      .padding_y(8)
      .gap(12)
      .align_items(AlignKeyword::center)
      .child(std::move(texts))
      .child(std::move(toggle));
}

std::string dictate_key_label(const OnboardState& state) {
  if (state.settings.fn_dictate || state.settings.dictate_capture.empty()) return "fn";
  return chord_list_label(state.settings.dictate_capture, interface_language(state));
}

Element hold_key_hint(const OnboardState& state, const ui::Palette& p) {
  const std::string sentence = onboard_text(state, "onboard.holdFn");
  const std::size_t at = sentence.find("{key}");
  const std::string_view whole = sentence;
  const std::string_view before = trim(whole.substr(0, at));
  const std::string_view after =
      at == std::string::npos ? std::string_view{} : trim(whole.substr(at + 5));
  const float weight = onboard_weight(state);
  Element row = Element().key("hold-hint").row().gap(4).align_items(AlignKeyword::center);
  if (!before.empty()) row = std::move(row).child(ui::text_line(before, 12, weight, 18, p.muted));
  row = std::move(row).child(onboarding_keycaps(dictate_key_label(state), p));
  if (!after.empty()) row = std::move(row).child(ui::text_line(after, 12, weight, 18, p.muted));
  return row;
}

Element key_row(std::string_view label, Element trailing, const OnboardState& state,
                const ui::Palette& p) {
  return Element()
      .row()
      .gap(12)
      .min_height(36)
      .padding_y(6)
      .align_items(AlignKeyword::center)
      .child(ui::flex_fill(ui::text_line(label, 13, onboard_weight(state), 19.5f, p.text)))
      .child(std::move(trailing));
}

}  // namespace kiv::setup
