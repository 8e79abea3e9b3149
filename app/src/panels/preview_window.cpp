// The preview panel as a window: the title with position and size, the
// toolbar, the image fitted into the stage with paging strips at its sides,
// and the thumbnail strip; the host that loads images off the UI thread and
// hands copies, files and the annotate request to the desktop and the
// application.

#include <algorithm>
#include <atomic>
#include <thread>

#include "kiv-app/host_messages.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/panel_frames.h"
#include "kiv-app/panel_look.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/window_init_stops.h"
#include "kiv-i18n/translate.h"
#include "kiv-os/clipboard_paste.h"
#include "kiv-shell/desktop_open.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/palette.h"
#include "kiv-ui/surfaces.h"
#include "kiv-ui/window_list.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using panels::PreviewState;
using PreviewFrames = oskel::RuntimeFrames<PreviewState>;

class PreviewWindowHost final : public panels::PreviewHost {
 public:
  PreviewWindowHost(HostSender host, std::shared_ptr<oskel::WindowAppHandle> self)
      : m_host(std::move(host)), m_self(std::move(self)) {}

  void start_load(panels::PreviewJob job) override {
    std::thread([self = m_self, job = std::move(job)] {
      panels::preview_loader(
          job,
          [&](oskel::RgbaImage image) {
            oskel::post_to_window<PreviewFrames>(
                *self, [image = std::move(image), generation = job.generation](
                           PreviewState& state, oskel::WindowRequests&) mutable {
                  panels::preview_image_loaded(state, std::move(image), generation);
                });
          },
          [&](std::vector<Result<oskel::RgbaImage>> thumbs) {
            oskel::post_to_window<PreviewFrames>(
                *self, [thumbs = std::move(thumbs), list = job.list_generation](
                           PreviewState& state, oskel::WindowRequests&) mutable {
                  panels::preview_thumbs_loaded(state, std::move(thumbs), list);
                });
          });
    }).detach();
  }
  void close_window() override {
    oskel::post_to_window<PreviewFrames>(
        *m_self, [](PreviewState& state, oskel::WindowRequests&) { panels::preview_close(state); });
    m_self->hide();
  }
  void notify_hidden() override {
    send_host_message(m_host, {HostMessageKind::window_notice, 8, std::monostate{}});
  }
  void toast(std::string text) override {
    send_host_message(m_host, {HostMessageKind::toast, 0, std::move(text)});
  }
  bool copy_image(std::vector<std::uint8_t> png) override {
    return static_cast<bool>(os::copy_image_to_clipboard(png));
  }
  void copy_text(std::string text) override {
    oskel::post_to_window<PreviewFrames>(
        *m_self, [text = std::move(text)](PreviewState&, oskel::WindowRequests& requests) {
          oskel::ClipboardContent content;
          content.text.assign(text);
          requests.clipboard_write = std::move(content);
        });
  }
  void open_file(const std::filesystem::path& path) override {
    std::thread([path] { (void)shell::open_path(path.string()); }).detach();
  }
  void reveal(const std::filesystem::path& path) override {
    std::thread([path] { (void)shell::reveal_in_file_manager(path); }).detach();
  }
  void annotate() override {
    send_host_message(m_host,
                      {HostMessageKind::app_action, kAnnotateFromPreviewAction, std::monostate{}});
  }
  i18n::UiLanguage language() override {
    return m_host.model ? m_host.model->lock()->language : i18n::kEnglish;
  }

 private:
  HostSender m_host;
  std::shared_ptr<oskel::WindowAppHandle> m_self;
};

template <class F>
Element on_preview_press(Element element, F body) {
  return std::move(element).on_press<PreviewState>(
      [body](PreviewState& state, HandlerContext&, oskel::Point) { body(state); });
}

// Figures of equal width, so paging does not shift the title.
Element tabular(Element text) {
  if (!text.text) return text;
  oskel::TextStyle style = text.text->style;
  style.feature_text = "\"tnum\" 1";
  return std::move(text).font(std::move(style));
}

Element preview_toolbar_button(const ui::Palette& palette, std::string_view key,
                               std::string_view icon, std::string label) {
  return Element()
      .key(key)
      .kind_name("button")
      .label(label)
      .size(28, 28)
      .radius(9.6f)
      .centred()
      .second_fill(palette.fill)
      .cursor(oskel::CursorKind::Pointer)
      .child(oskel::icon_element(icon, 14).color(palette.text));
}

// A pressable strip without a background, so the image shows through.
Element preview_side_button(std::string_view key, std::string label) {
  return ui::width_fraction(
      Element().key(key).kind_name("button").label(label).cursor(oskel::CursorKind::Pointer),
      0.25f);
}

Element preview_arrow(const ui::Palette& palette, std::string_view key, std::string_view icon) {
  return Element()
      .key(key)
      .size(32, 32)
      .radius(16)
      .centred()
      .background(oskel::Color{palette.surface.r, palette.surface.g, palette.surface.b, 0.92f})
      .border(palette.border, 1)
      .drop_shadow(oskel::Color{0, 0, 0, 0.12f}, 2, 8)
      .child(oskel::icon_element(icon, 16).color(palette.text));
}

// A paging strip over the full height of the stage at one side, its arrow
// badge halfway down at the outer edge.
Element side_strip(const ui::Palette& palette, bool previous, std::string label) {
  Element column = ui::width_fraction(
      ui::height_fraction(Element().column().justify_content(AlignKeyword::center), 1), 1);
  column = previous ? std::move(column).padding_left(20).align_items(AlignKeyword::start)
                    : std::move(column).padding_right(20).align_items(AlignKeyword::end);
  Element strip = preview_side_button(previous ? "previous" : "next", std::move(label))
                      .absolute(previous ? std::optional<float>(0) : std::nullopt, 0,
                                previous ? std::nullopt : std::optional<float>(0), 0)
                      .child(std::move(column).child(
                          previous ? preview_arrow(palette, "previous-arrow", "lucide-chevron-left")
                                   : preview_arrow(palette, "next-arrow", "lucide-chevron-right")));
  return previous ? on_preview_press(std::move(strip), panels::preview_previous)
                  : on_preview_press(std::move(strip), panels::preview_next);
}

Element preview_panel_view(const PreviewState& state, const HostSender& host,
                           oskel::WindowAppearance appearance) {
  const auto [palette, weight, language] = panel_look(host.model, appearance);
  const std::size_t count = state.paths.size();
  const bool present = panels::preview_present(state);
  const bool missing = state.index < count && !present;

  Element header = ui::width_fraction(
      Element().key("header").row().height(38).centred().child(
          tabular(ui::text_line(panels::preview_title(state), 11, weight, 16.5f, palette.muted)
                      .key("title"))),
      1);
  if (present) {
    const std::string copy = i18n::i18n_translate(language, "action.copy") + " · Ctrl C";
    const std::string annotate = i18n::i18n_translate(language, "action.annotate") + " · A";
    header = std::move(header).child(
        Element()
            .row()
            .gap(2)
            .absolute(std::nullopt, 5, 6, std::nullopt)
            .child(on_preview_press(preview_toolbar_button(palette, "copy", "lucide-copy", copy),
                                    panels::preview_copy))
            .child(on_preview_press(
                preview_toolbar_button(palette, "reveal", "lucide-folder-open",
                                       i18n::i18n_translate(language, "palette.openVault")),
                panels::preview_reveal))
            .child(on_preview_press(
                preview_toolbar_button(palette, "open", "lucide-external-link",
                                       i18n::i18n_translate(language, "image.open")),
                panels::preview_open_file))
            .child(on_preview_press(
                preview_toolbar_button(palette, "annotate", "lucide-pen-line", annotate),
                panels::preview_annotate)));
  }

  // The window has no title bar: the picture is where it is picked up to be
  // moved, as a title bar would be (the paging strips keep their presses).
  Element stage = ui::flex_fill(ui::width_fraction(Element()
                                                       .key("stage")
                                                       .column()
                                                       .min_height(0)
                                                       .padding_x(12)
                                                       .padding_bottom(12)
                                                       .window_move_area(),
                                                   1));
  if (missing) {
    std::string text = i18n::i18n_translate(language, "audio.missing");
    for (auto at = text.find("Recording"); at != std::string::npos; at = text.find("Recording", at))
      text.replace(at, 9, "Image");
    stage = std::move(stage)
                .centred()
                .gap(6)
                .child(oskel::icon_element("lucide-image-off", 24).color(palette.muted))
                .child(ui::text_line(text, 12, weight, 16, palette.muted));
  } else if (state.current) {
    // The whole image inside the box, its aspect kept, centred.
    stage = std::move(stage).child(
        ui::flex_fill(Element().key("image").fill_width().min_height(0).image_fit(
            oskel::pixels_content(state.current->pixels()), oskel::ImageFit::contain)));
  }
  if (count > 1)
    stage = std::move(stage)
                .child(side_strip(palette, true, i18n::i18n_translate(language, "image.previous")))
                .child(side_strip(palette, false, i18n::i18n_translate(language, "image.next")));

  Element root = Element().key("preview").column().child(std::move(header)).child(std::move(stage));
  if (count > 1) {
    // Scrolls sideways once the thumbnails are wider than the window.
    Element strip = Element()
                        .key("strip")
                        .row()
                        .gap(8)
                        .padding_x(12)
                        .padding_y(4)
                        .min_width(0)
                        .shrink(1)
                        .scroll(oskel::ScrollAxes::horizontal)
                        .edge_fade(16);
    for (std::size_t i = 0; i < state.thumbs.size(); ++i) {
      const bool selected = i == state.index;
      Element thumb =
          Element()
              .key("thumb-" + std::to_string(i))
              .kind_name("button")
              .size(56, 40)
              .radius(6)
              .cursor(oskel::CursorKind::Pointer)
              .second_fill(oskel::with_alpha(palette.text, 0.06f))
              .opacity(selected ? 1.0f : 0.55f)
              // Offset by 2, the open image's ring lies outside the picture.
              .stroke(selected ? palette.accent : palette.border, selected ? 2.0f : 1.0f,
                      selected ? 2.0f : 0.0f)
              .child(Element().size(56, 40).radius(6).image_fit(
                  oskel::pixels_content(state.thumbs[i]->pixels()), oskel::ImageFit::cover))
              .on_press<PreviewState>([i](PreviewState& s, HandlerContext&, oskel::Point) {
                panels::preview_select(s, i);
              });
      strip = std::move(strip).child(std::move(thumb));
    }
    root = std::move(root).child(ui::width_fraction(
        Element().row().padding_bottom(12).centred().child(std::move(strip)), 1));
  }
  return ui::panel_backdrop(palette, std::move(root)).fill();
}

bool preview_window_key(const oskel::StateAccess& access, const oskel::KeyInput& key) {
  PreviewState& state = oskel::resolve_state<PreviewState>(access);
  using K = oskel::KeyKind;
  panels::PreviewKey kind = panels::PreviewKey::other;
  std::string text;
  switch (key.value.kind) {
    case K::escape:
      kind = panels::PreviewKey::escape;
      break;
    case K::left:
      kind = panels::PreviewKey::left;
      break;
    case K::right:
      kind = panels::PreviewKey::right;
      break;
    case K::home:
      kind = panels::PreviewKey::home;
      break;
    case K::end:
      kind = panels::PreviewKey::end;
      break;
    case K::text:
      text = std::string(key.value.text.reveal());
      break;
    case K::command:
      if (key.value.character < 0x80) text = std::string(1, static_cast<char>(key.value.character));
      break;
    default:
      return false;
  }
  const bool ctrl = key.value.kind == K::command || key.modifiers.ctrl;
  return panels::preview_key_handler(state, kind, text, ctrl);
}

oskel::WindowScene preview_scene(std::string name, std::size_t index, bool cut_to_one) {
  return {std::move(name), [index, cut_to_one](oskel::WindowFrames& frames) {
            auto* runtime = oskel::frames_as<PreviewFrames>(frames);
            if (!runtime) return;
            PreviewState& state = runtime->state();
            panels::preview_sample_images(state, index);
            // A scene shows its images at once rather than when the loader
            // posts them.
            if (state.index < state.paths.size()) {
              panels::PreviewJob job{
                  state.paths[state.index], state.generation, {}, state.list_generation};
              if (state.paths.size() >= 2) job.thumbs = state.paths;
              panels::PreviewLoaded loaded = panels::preview_load(job);
              if (loaded.image)
                panels::preview_image_loaded(state, std::move(*loaded.image), job.generation);
              if (loaded.thumbs)
                panels::preview_thumbs_loaded(state, std::move(*loaded.thumbs),
                                              job.list_generation);
            }
            if (cut_to_one && state.paths.size() > 1) state.paths.resize(1);
            runtime->mark_dirty();
          }};
}

}  // namespace

oskel::WindowSlot preview_panel_slot(HostSender host,
                                     std::shared_ptr<panels::AnnotateSlot> annotate) {
  oskel::WindowSlot slot;
  slot.key = "preview";
  slot.spec.title = i18n::i18n_translate(host.model ? host.model->lock()->language : i18n::kEnglish,
                                         "window.preview");
  slot.spec.default_size = {794, 574};
  slot.options.min_size = oskel::LogicalSize{360, 280};
  oskel::set_opened_on_demand(slot);
  oskel::set_floating_over_others(slot, kiv::window::WindowType::utility);
  slot.handle = std::make_shared<oskel::WindowHandle>();
  // The preview follows the always-on-top setting like the other windows;
  // registered under the model's lock so no settings change slips between
  // the read and the listing.
  slot.on_created = [handle = slot.handle, host](const std::shared_ptr<window::Window>&) {
    if (!host.model) return ui::register_window(handle, "preview", false);
    const auto locked = ui::lock_app_model(*host.model);
    ui::register_window(handle, "preview", locked->settings.always_on_top);
  };
  std::shared_ptr<oskel::WindowAppHandle> self = slot.spec.app;
  slot.spec.plain_init = &state_comes_from_init;
  auto built = std::make_shared<std::atomic<bool>>(false);
  slot.spec.make_frames = [built, host, self, annotate]() -> std::unique_ptr<oskel::WindowFrames> {
    if (built->exchange(true)) init_runs_once();
    PreviewState state;
    state.host = std::make_shared<PreviewWindowHost>(host, self);
    state.annotate_slot = annotate;
    // Each image the pool has made ready asks the window for a frame.
    panels::preview_pool_hook(
        state, std::make_shared<oskel::ImageCache>([self] { self->request_frame(); }));
    auto frames = make_panel_frames<PreviewState>(
        std::move(state),
        [host](oskel::Cx&, const PreviewState& s, oskel::WindowAppearance appearance) {
          return preview_panel_view(s, host, appearance);
        });
    frames->core().keys.window_key_handler = oskel::KeyHandler(&preview_window_key);
    return frames;
  };
  // The window manager's close lets the images go as Escape does.
  slot.spec.on_close = [](oskel::WindowFrames& frames, oskel::WindowRequests&) {
    if (auto* runtime = oskel::frames_as<PreviewFrames>(frames)) {
      panels::preview_close(runtime->state());
      runtime->mark_dirty();
    }
  };
  slot.spec.scenes = {preview_scene("first", 0, false), preview_scene("second", 1, false),
                      preview_scene("one", 0, true)};
  return slot;
}

void preview_open(const WindowLink& link, std::vector<std::filesystem::path> paths,
                  std::size_t index) {
  if (!link.app) return;
  if (paths.empty()) {
    oskel::post_to_window<PreviewFrames>(
        *link.app,
        [](PreviewState& state, oskel::WindowRequests&) { panels::preview_close(state); });
    link.app->hide();
    return;
  }
  oskel::post_to_window<PreviewFrames>(
      *link.app,
      [paths = std::move(paths), index](PreviewState& state, oskel::WindowRequests&) mutable {
        panels::preview_set_images(state, std::move(paths), index);
      });
  link.app->activate();
}

std::optional<std::filesystem::path> preview_annotate_path(panels::AnnotateSlot& slot) {
  std::lock_guard lock(slot.mutex);
  return slot.path;
}

}  // namespace kiv::app
