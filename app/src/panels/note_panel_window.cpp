// The quick-note panel as a window: a wide, short field over the other
// programs, its hint line, and the host that hands notes to the
// application, hides the window and gives the focus back.

#include <unistd.h>
#include <atomic>

#include <functional>

#include "kiv-app/host_messages.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/panel_frames.h"
#include "kiv-app/panel_look.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/window_init_stops.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/palette.h"
#include "kiv-ui/surfaces.h"
#include "kiv-ui/window_list.h"
#include "kiv-win-panels/note_panel.h"
#include "oskel-app/displays.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace kiv::app {

namespace {

using oskel::Element;
using oskel::HandlerContext;
using panels::NotePanelState;
using NoteFrames = oskel::RuntimeFrames<NotePanelState>;

class NotePanelWindowHost final : public panels::NotePanelHost {
 public:
  explicit NotePanelWindowHost(HostSender host) : m_host(std::move(host)) {}

  void add_note(core::NewNote note) override {
    send_host_message(m_host, {HostMessageKind::add_note, 0, std::move(note)});
  }
  void notify_hidden() override {
    send_host_message(m_host, {HostMessageKind::window_notice, 5, std::monostate{}});
  }

 private:
  HostSender m_host;
};

// Gives the focus back to the window that was active when the panel opened.
void activate_window(os::WindowIdentity window) {
  if (window.window != 0) os::active_window_x11(window.window);
}

Element note_panel_view(const NotePanelState& state, const HostSender& host,
                        oskel::WindowAppearance appearance) {
  const auto [palette, weight, language] = panel_look(host.model, appearance);

  oskel::TextStyle style;
  style.font_size = 15;
  style.line_height = 20.625f;
  style.weight = weight;
  Element field =
      oskel::text_box_element(state.editor, style)
          .key("field")
          .fill_width()
          .wrap()
          .min_height(103.125f)
          .color(palette.text)
          .hint(i18n::i18n_translate(language, "note.label"))
          .edits<NotePanelState>([](NotePanelState& s) -> oskel::EditModel& { return s.editor; })
          .on_change<NotePanelState>(
              [](NotePanelState& s, HandlerContext&) { panels::note_panel_text_changed(s); })
          .on_submit<NotePanelState>(
              [](NotePanelState& s, HandlerContext&) { panels::note_panel_submit(s); })
          .on_field_key(oskel::on_key_state<NotePanelState>(
              [](NotePanelState& s, const oskel::KeyInput& key) {
                if (key.value.kind != oskel::KeyKind::escape) return false;
                panels::note_panel_dismiss(s);
                return true;
              }));
  ui::field_colors(field, palette);
  Element scroller = oskel::scroll_box_lines(std::move(field), 5, 5);

  Element hint =
      ui::text_line(i18n::i18n_translate(language, state.failed ? "toast.failed" : "note.hint"), 11,
                    weight, 16.5f, state.failed ? ui::warning_red(palette) : palette.muted)
          .key("hint")
          .padding_top(6);
  Element column = Element()
                       .key("note")
                       .column()
                       .padding_x(14)
                       .padding_top(12)
                       .padding_bottom(10)
                       .child(std::move(scroller))
                       .child(std::move(hint));
  return ui::panel_backdrop(palette, std::move(column)).fill();
}

bool note_panel_key(const oskel::StateAccess& access, const oskel::KeyInput& key) {
  if (key.value.kind != oskel::KeyKind::escape) return false;
  panels::note_panel_dismiss(oskel::resolve_state<NotePanelState>(access));
  return true;
}

oskel::WindowScene note_scene(std::string name, void (*apply)(NotePanelState&)) {
  return {std::move(name), [apply](oskel::WindowFrames& frames) {
            if (auto* runtime = oskel::frames_as<NoteFrames>(frames)) {
              apply(runtime->state());
              runtime->mark_dirty();
            }
          }};
}

// The reference height of the panel's offset: the logical height of the
// display the window is on, 900 until one is known.
float reference_height(const std::shared_ptr<oskel::WindowHandle>& handle) {
  const std::shared_ptr<window::Window> window = handle->window();
  if (!window) return 900;
  const auto monitor = window->current_monitor();
  if (!monitor || monitor->size.height == 0) return 900;
  return static_cast<float>(monitor->size.height / std::max(monitor->scale_factor, 1.0));
}

}  // namespace

std::optional<os::WindowIdentity> foreign_active_window() {
  os::WindowIdentity identity = os::active_window_identity();
  if (identity.pid != 0 && identity.pid == static_cast<std::uint32_t>(::getpid()))
    return std::nullopt;
  return identity;
}

oskel::WindowSlot note_panel_slot(HostSender host) {
  oskel::WindowSlot slot;
  slot.key = "note";
  slot.spec.title = i18n::i18n_translate(host.model ? host.model->lock()->language : i18n::kEnglish,
                                         "window.note");
  slot.spec.default_size = {panels::kNotePanelWidth, panels::kNotePanelHeight};
  slot.options.min_size = oskel::LogicalSize{panels::kNotePanelWidth, panels::kNotePanelHeight};
  oskel::set_opened_on_demand(slot);
  oskel::set_floating_over_others(slot, kiv::window::WindowType::utility);
  slot.handle = std::make_shared<oskel::WindowHandle>();
  std::shared_ptr<oskel::WindowAppHandle> self = slot.spec.app;
  slot.spec.plain_init = &state_comes_from_init;
  auto built = std::make_shared<std::atomic<bool>>(false);
  slot.spec.make_frames = [built, host, self,
                           window = slot.handle]() -> std::unique_ptr<oskel::WindowFrames> {
    if (built->exchange(true)) init_runs_once();
    NotePanelState state = panels::note_panel_init(
        {std::make_shared<NotePanelWindowHost>(host), self,
         std::make_shared<const std::function<void(os::WindowIdentity)>>(activate_window)});
    auto frames = make_panel_frames<NotePanelState>(
        std::move(state),
        [host](oskel::Cx&, const NotePanelState& s, oskel::WindowAppearance appearance) {
          return note_panel_view(s, host, appearance);
        });
    NoteFrames* raw = frames.get();
    frames->core().keys.window_key_handler = oskel::KeyHandler(&note_panel_key);
    // An opening asks for the field to have the keyboard focus: once the
    // field is laid out, the framework is asked to focus it.
    frames->core().frame.tick = [raw](oskel::WindowRuntimeCore& core, oskel::WindowRequests&,
                                      double) {
      NotePanelState& state = raw->state();
      if (!state.focus_requested) return false;
      for (const auto& node : core.tree.nodes) {
        if (node.taken || !(node.path == "field" || node.path.ends_with("/field"))) continue;
        oskel::push_input_record(core.pending_input, oskel::input::FocusKey{node.path});
        state.focus_requested = false;
        return true;
      }
      return false;
    };
    frames->core().hub.focus_hook = [raw](oskel::WindowRuntimeCore&, bool focused,
                                          oskel::WindowRequests&) {
      panels::note_panel_focus_changed(raw->state(), focused);
    };
    // The offset follows the display the panel opens on.
    raw->state().reference_height = [window] { return reference_height(window); };
    return frames;
  };
  slot.spec.scenes = {note_scene("empty", panels::note_panel_scene_empty),
                      note_scene("typed", panels::note_panel_scene_typed)};
  return slot;
}

void open_note_panel(const WindowLink& link, std::optional<os::WindowIdentity> context) {
  if (!link.app) return;
  std::shared_ptr<oskel::WindowAppHandle> self = link.app;
  oskel::post_to_window<NoteFrames>(
      *link.app, [context = std::move(context), self](NotePanelState& state) mutable {
        panels::note_panel_reset(state, std::move(context));
        const float height = state.reference_height ? state.reference_height() : 900.0f;
        self->place(
            oskel::make_placement(oskel::OutputUnderPointer{},
                                  oskel::AnchoredPlacement{oskel::HorizontalAnchor::centre, false,
                                                           panels::note_panel_offset(height), 0}));
        self->activate();
      });
}

void report_note_saved(const WindowLink& link, bool saved) {
  if (!link.app) return;
  oskel::post_to_window<NoteFrames>(
      *link.app, [saved](NotePanelState& state) { panels::note_save_result(state, saved); });
}

}  // namespace kiv::app
