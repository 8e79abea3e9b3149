// The reminder panel as a window: the notch at the top edge showing the
// front reminder with its actions, or a capture notice, and the host that
// sizes, places, shows and hides the window and runs the panel's timers.

#include <atomic>
#include <thread>

#include "kiv-app/host_messages.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/notch_surface.h"
#include "kiv-app/panel_frames.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/window_init_stops.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "oskel-app/displays.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel/constructors.h"
#include "oskel/element_builders.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using panels::ReminderPanelState;
using ReminderFrames = oskel::RuntimeFrames<ReminderPanelState>;

// The panel's way out to the rest of the program: note actions leave as messages through the
// HostSender, while size, place and visibility go to the window's own handles. The slot's
// make_frames builds one and hands it to reminder_panel_init, so the panel code never touches a
// window itself.
class ReminderWindowHost final : public panels::ReminderPanelHost {
 public:
  // self must not be null, since placing, showing, hiding and later() use it unchecked. window may
  // be null, and then only the resize in show_window is skipped.
  ReminderWindowHost(HostSender host, std::shared_ptr<oskel::WindowAppHandle> self,
                     std::shared_ptr<oskel::WindowHandle> window)
      : m_host(std::move(host)), m_self(std::move(self)), m_window(std::move(window)) {}

  void open_note(const std::string& id) override {
    send_host_message(m_host, {HostMessageKind::open_note, 0, id});
  }
  void mark_done(const std::string& id) override {
    send_host_message(m_host, {HostMessageKind::complete_note, 0, id});
  }
  // The size goes out before the window is placed and shown. The placement is made anew on every
  // call, so the panel comes up centred on the display that holds the pointer at that moment, not
  // on the one it used last.
  void show_window(float width, float height) override {
    if (m_window) m_window->send(oskel::ResizeRequest{std::array{width, height}, false, false});
    m_self->place(oskel::make_placement(
        oskel::OutputUnderPointer{},
        oskel::AnchoredPlacement{oskel::HorizontalAnchor::centre, false, 0, 0}));
    m_self->show();
  }
  void hide_window() override { m_self->hide(); }
  // Runs step on the panel's state once delay has passed. There is no way to cancel it, so a step
  // has to check for itself that the state still calls for it. Each call sleeps on its own thread:
  // after calls with 300 ms and then 100 ms, the second one is normally posted first.
  void later(std::chrono::milliseconds delay,
             std::move_only_function<void(ReminderPanelState&)> step) override {
    // The thread takes a copy of m_self and not this, so it does not depend on the host still
    // existing when the sleep ends. The sleeping thread must not touch the state; it only posts
    // the step to the window. Both lambdas are mutable because a move-only function can be moved
    // on from a capture only when the capture is not const.
    std::thread([self = m_self, delay, step = std::move(step)]() mutable {
      std::this_thread::sleep_for(delay);
      oskel::post_to_window<ReminderFrames>(
          *self, [step = std::move(step)](ReminderPanelState& state,
                                          oskel::WindowRequests&) mutable { step(state); });
    }).detach();
  }

 private:
  HostSender m_host;
  std::shared_ptr<oskel::WindowAppHandle> m_self;
  std::shared_ptr<oskel::WindowHandle> m_window;
};

struct ViewSettings {
  core::Settings settings;
  i18n::UiLanguage language = i18n::kEnglish;
};

// Copies the settings and the language while the model is locked and lets the lock go on return,
// so no view is built under it. Without a model the defaults stand, with English as the language.
ViewSettings read_settings(const HostSender& host) {
  if (!host.model) return {};
  auto model = host.model->lock();
  return {model->settings, model->language};
}

Element strip_title(Element icon, std::string_view text, oskel::Color color) {
  return Element()
      .row()
      .gap(5)
      .align_items(AlignKeyword::center)
      .child(std::move(icon))
      .child(ui::text_line(text, 11, 600, 16.5f, color));
}

// Figures of equal width, so "+2" becoming "+1" does not shift the strip.
Element tabular(Element text) {
  // An element without text comes back unchanged. Otherwise the style is copied, so size, weight
  // and colour stay as they were and only the feature string is replaced, including any set
  // before.
  if (!text.text) return text;
  oskel::TextStyle style = text.text->style;
  style.feature_text = "\"tnum\" 1";
  return std::move(text).font(std::move(style));
}

// Reminders go before notices: a notice is drawn only while the queue is empty. Both forms are a
// strip of strip_height above a row of 52, and that 52 must agree with the one reminder_panel_view
// takes off the height.
Element reminder_content(const ReminderPanelState& state, const ui::Palette& palette,
                         i18n::UiLanguage language, float strip_height) {
  if (!state.queue.empty()) {
    const panels::ReminderItem& front = state.queue.front();
    Element strip = ui::width_fraction(
        Element()
            .key("strip")
            .row()
            .height(strip_height)
            .padding_x(14)
            .align_items(AlignKeyword::center)
            .justify_content(AlignKeyword::space_between)
            .child(strip_title(oskel::icon_element("lucide-bell", 12).color(palette.accent),
                               i18n::i18n_translate(language, "remind.title"), palette.accent))
            .child(tabular(
                ui::text_line(panels::reminder_more_text(state), 11, 500, 16.5f, palette.muted)
                    .key("more"))),
        1);
    // The title takes the width the two buttons leave. A minimum width of 0 lets it shrink below
    // its text, so a long title is cut short instead of pushing the buttons out. The press
    // handlers in this row carry no note id: they act on the state as it is at the press, not as
    // it was when the row was built.
    Element title = ui::flex_fill(
        Element()
            .key("remind-open")
            .kind_name("button")
            .min_width(0)
            .row()
            .align_items(AlignKeyword::center)
            .label(front.title)
            .second_fill(oskel::with_alpha(palette.text, 0.12f))
            .cursor(oskel::CursorKind::Pointer)
            .child(ui::text_line(front.title, 13, 500, 18, palette.text).single_line().truncate())
            .on_press<ReminderPanelState>([](ReminderPanelState& s, oskel::HandlerContext&,
                                             oskel::Point) { panels::reminder_open(s); }));
    Element row = ui::width_fraction(
        Element()
            .key("remind")
            .row()
            .height(52)
            .gap(6)
            .padding_left(14)
            .padding_right(8)
            .padding_bottom(4)
            .align_items(AlignKeyword::center)
            .child(std::move(title))
            .child(
                notch_text_button("done", i18n::i18n_translate(language, "action.done"), palette)
                    .on_press<ReminderPanelState>([](ReminderPanelState& s, oskel::HandlerContext&,
                                                     oskel::Point) { panels::reminder_done(s); }))
            .child(notch_icon_button("dismiss", "lucide-x", false,
                                     i18n::i18n_translate(language, "voice.dismiss"), palette)
                       .on_press<ReminderPanelState>(
                           [](ReminderPanelState& s, oskel::HandlerContext&, oskel::Point) {
                             panels::reminder_dismiss(s);
                           })),
        1);
    // The reminder itself follows the strip into the opening notch.
    row = oskel::element_presence_delay(std::move(row), 0.12f);
    return Element().column().fill().child(std::move(strip)).child(std::move(row));
  }
  // Any kind other than added gets the muted colour, the cross and the "capture.nothingTitle"
  // text.
  if (state.notice) {
    const bool added = state.notice_kind == panels::NoticeKind::added;
    const oskel::Color color = added ? palette.accent : palette.muted;
    Element strip = ui::width_fraction(
        Element()
            .key("strip")
            .row()
            .height(strip_height)
            .padding_x(14)
            .align_items(AlignKeyword::center)
            .child(strip_title(
                oskel::icon_element(added ? "lucide-check" : "lucide-x", 12).color(color),
                i18n::i18n_translate(language, added ? "toast.added" : "capture.nothingTitle"),
                color)),
        1);
    Element row = ui::width_fraction(
        Element()
            .key("notice")
            .row()
            .height(52)
            .padding_x(14)
            .padding_bottom(4)
            .align_items(AlignKeyword::center)
            .child(
                ui::text_line(*state.notice, 13, 500, 18, palette.text).single_line().truncate()),
        1);
    return Element().column().fill().child(std::move(strip)).child(std::move(row));
  }
  // With neither a reminder nor a notice the notch frame is still built, around an empty element.
  return Element();
}

// Settings are read again for each view, so a new theme or language shows the next time the panel
// is drawn. The strip gets what the row of 52 leaves: a height of 84 gives it 32.
Element reminder_panel_view(oskel::Cx&, const ReminderPanelState& state, const HostSender& host) {
  const ViewSettings read = read_settings(host);
  const ui::Palette palette = notch_palette(read.settings);
  const auto [width, height] = panels::reminder_notch_size(state);
  return notch_frame(state.shown, state.housing,
                     reminder_content(state, palette, read.language, height - 52), width, height);
}

// The scene keeps the pointer and not a copy of the name, so name must outlive it; the string
// literals in reminder_panel_slot do. The state is changed here from outside the panel's handlers,
// hence the explicit mark_dirty. Frames of another type are left alone.
oskel::WindowScene reminder_scene(const char* name) {
  return {name, [name](oskel::WindowFrames& frames) {
            if (auto* runtime = oskel::frames_as<ReminderFrames>(frames)) {
              panels::reminder_panel_scene(runtime->state(), name);
              runtime->mark_dirty();
            }
          }};
}

}  // namespace

oskel::WindowSlot reminder_panel_slot(HostSender host) {
  oskel::WindowSlot slot;
  slot.key = "remind";
  // Translated once, when the slot is made; the title inside the strip is translated again for
  // each view.
  slot.spec.title = i18n::i18n_translate(read_settings(host).language, "remind.title");
  slot.spec.default_size = {389, 84};
  slot.options.min_size = oskel::LogicalSize{0, 0};
  oskel::set_opened_on_demand(slot);
  oskel::set_floating_over_others(slot, kiv::window::WindowType::notification);
  // Must be set before make_frames is built below, which copies the handle: a null copy would
  // leave show_window unable to resize the window.
  slot.handle = std::make_shared<oskel::WindowHandle>();
  std::shared_ptr<oskel::WindowAppHandle> self = slot.spec.app;
  slot.spec.plain_init = &state_comes_from_init;
  // Shared, so that copies of make_frames count as one. The exchange gives false on the first call
  // and true on each later one, which then goes through init_runs_once.
  auto built = std::make_shared<std::atomic<bool>>(false);
  slot.spec.make_frames = [built, host, self,
                           window = slot.handle]() -> std::unique_ptr<oskel::WindowFrames> {
    if (built->exchange(true)) init_runs_once();
    ReminderPanelState state =
        panels::reminder_panel_init(std::make_shared<ReminderWindowHost>(host, self, window));
    auto frames = make_panel_frames<ReminderPanelState>(
        std::move(state),
        [host](oskel::Cx& cx, const ReminderPanelState& s, oskel::WindowAppearance) {
          return reminder_panel_view(cx, s, host);
        });
    // A frame of the shown window reveals the notch's content; the timer
    // only stands in when no frame comes.
    frames->core().frame.tick = [panel = frames.get()](oskel::WindowRuntimeCore&,
                                                       oskel::WindowRequests&, double) {
      // panel is a plain pointer to the frames object that holds this tick. Returning the
      // unique_ptr moves ownership but not the object, so the pointer stays good for as long as
      // the frames live.
      return panels::reminder_reveal_hook(panel->state());
    };
    return frames;
  };
  for (const char* name : {"one", "three", "no-housing", "captured", "rest"})
    slot.spec.scenes.push_back(reminder_scene(name));
  return slot;
}

// Hands the reminder to the panel's window, where reminder_add puts it into the state; the strings
// are moved all the way. Without an app the call does nothing. reminder_check's callback comes
// here after the mark is written, so a later check does not offer the same reminder again.
void push_reminder(const WindowLink& link, std::string note_id, std::string title) {
  if (!link.app) return;
  oskel::post_to_window<ReminderFrames>(
      *link.app, [id = std::move(note_id), title = std::move(title)](
                     ReminderPanelState& state, oskel::WindowRequests&) mutable {
        panels::reminder_add(state, std::move(id), std::move(title));
      });
}

// Posted in the same way as a reminder. While reminders are queued the notice text is not drawn,
// because reminder_content looks at the queue first.
void show_reminder_notice(const WindowLink& link, std::string text, panels::NoticeKind kind) {
  if (!link.app) return;
  oskel::post_to_window<ReminderFrames>(
      *link.app,
      [text = std::move(text), kind](ReminderPanelState& state, oskel::WindowRequests&) mutable {
        panels::reminder_notice(state, std::move(text), kind);
      });
}

}  // namespace kiv::app
