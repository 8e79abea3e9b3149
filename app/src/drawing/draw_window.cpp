/*
 * Runs the draw and annotate windows: it turns keys into drawing input, carries out copy, save and
 * close, and sets up each window's slot. Keys come in through draw_window_key and toolbar presses
 * through draw_window_tick, and both end in run_draw_action. Other parts of the program, and the
 * threads started here, never touch the drawing directly; they post a function that runs on the
 * window's own state. Results for the user go to the host as messages, because the drawing window
 * may be closing.
 */
#include "kiv-app/draw_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "kiv-app/host_messages.h"
#include "kiv-core/vault_updates.h"
#include "kiv-draw/pointer.h"
#include "kiv-draw/render.h"
#include "kiv-draw/view.h"
#include "kiv-i18n/translate.h"
#include "kiv-os/clipboard_paste.h"
#include "kiv-ui/text_utilities.h"
#include "kiv-ui/window_list.h"
#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"
#include "oskel/state_access.h"
#include "window/clipboard.h"

namespace kiv::app {

namespace {

using DrawFrames = oskel::RuntimeFrames<DrawWindowState>;

// Keys without a counterpart in the drawing become `other`, so the drawing still sees that a key
// was pressed.
draw::DrawNamedKey named_key(oskel::KeyKind kind) {
  switch (kind) {
    case oskel::KeyKind::enter:
      return draw::DrawNamedKey::enter;
    case oskel::KeyKind::backspace:
      return draw::DrawNamedKey::backspace;
    case oskel::KeyKind::delete_forward:
      return draw::DrawNamedKey::delete_key;
    case oskel::KeyKind::left:
      return draw::DrawNamedKey::arrow_left;
    case oskel::KeyKind::right:
      return draw::DrawNamedKey::arrow_right;
    case oskel::KeyKind::up:
      return draw::DrawNamedKey::arrow_up;
    case oskel::KeyKind::down:
      return draw::DrawNamedKey::arrow_down;
    case oskel::KeyKind::escape:
      return draw::DrawNamedKey::escape;
    default:
      return draw::DrawNamedKey::other;
  }
}

bool draw_window_key(const oskel::StateAccess& access, const oskel::KeyInput& key) {
  auto& state = oskel::resolve_state<DrawWindowState>(access);
  // A modifier pressed alone is not input; its state comes along with the next real key.
  if (key.value.kind == oskel::KeyKind::modifier) return false;
  const draw::DrawKeyOutcome outcome = draw::draw_key_input(state.model.doc, draw_key_event(key));
  // With no window requests at hand the action can't be carried out, so the answer only tells
  // whether the drawing took the key.
  if (!access.context || !access.context->requests)
    return outcome != draw::DrawKeyOutcome::not_handled;
  return run_draw_action(state, outcome, *access.context->requests);
}

// The toolbar's buttons leave their action for the next frame.
bool draw_window_tick(DrawWindowState& state, oskel::WindowRequests& requests) {
  // Taken and reset in one step, so a press is carried out once and not again on the following
  // frames.
  const draw::DrawKeyOutcome action =
      std::exchange(state.model.doc.pending_action, draw::DrawKeyOutcome::none);
  if (action == draw::DrawKeyOutcome::none) return false;
  run_draw_action(state, action, requests);
  return true;
}

// A quit already asked for is the stronger request and is not lowered to a close.
void close_window(oskel::WindowRequests& requests) {
  if (requests.dismissal != oskel::WindowDismissal::quit)
    requests.dismissal = oskel::WindowDismissal::close;
}

std::string ui_text_of(const HostSender& host, std::string_view key) {
  // Without the app's model the user's language is unknown, so the text is English.
  if (!host.model) return i18n::i18n_translate(i18n::kEnglish, key);
  return ui::ui_text(*host.model, key);
}

// Queues `action` on the window's state, then shows and focuses it.
template <class F>
void post_and_show(const WindowLink& link, F action) {
  // With no window app there is nowhere to run the action, and it is dropped.
  if (!link.app) return;
  oskel::post_to_window<DrawFrames>(*link.app, std::move(action));
  link.app->activate();
}

}  // namespace

// Typed text, a character pressed in a chord and a named key reach the drawing as three different
// kinds of key, so a shortcut is not mistaken for typing.
draw::DrawKeyEvent draw_key_event(const oskel::KeyInput& key) {
  draw::DrawKeyEvent event;
  switch (key.value.kind) {
    case oskel::KeyKind::text:
      event.key = draw::TypedText{std::string(key.value.text.reveal())};
      break;
    case oskel::KeyKind::command:
      event.key = draw::CharacterKey{key.value.character};
      break;
    default:
      event.key = named_key(key.value.kind);
      break;
  }
  event.shift = key.modifiers.shift != 0;
  // The drawing's control is the framework's primary modifier (the Control
  // key raises it with the framework's own Control flag); Super is left to
  // the desktop, so a Super chord types nothing and starts nothing here.
  event.control = key.modifiers.cmd != 0;
  event.alt = key.modifiers.alt != 0;
  // The framework's Control flag is passed on under the name `command`, so a press of the Control
  // key sets both this and `control`.
  event.command = key.modifiers.ctrl != 0;
  return event;
}

// An empty result from the renderer means there is no image, and no attachment is made from it.
std::optional<core::AttachmentBytes> drawing_attachment(const draw::DrawDoc& doc) {
  std::vector<std::uint8_t> png = draw::render_png(doc);
  if (png.empty()) return std::nullopt;
  return core::AttachmentBytes{doc.annotate_mode ? "annotated.png" : "drawing.png",
                               std::string(png.begin(), png.end())};
}

// Returns false only when the drawing did not handle the key; an action that fails still counts as
// handled.
bool run_draw_action(DrawWindowState& state, draw::DrawKeyOutcome action,
                     oskel::WindowRequests& requests) {
  draw::DrawDoc& doc = state.model.doc;
  switch (action) {
    case draw::DrawKeyOutcome::not_handled:
      return false;
    case draw::DrawKeyOutcome::close:
      close_window(requests);
      // Closing keeps the strokes for the next opening, unlike a save, which ends the drawing.
      draw::set_drawing_aside(state.model);
      return true;
    case draw::DrawKeyOutcome::save_to_note: {
      std::optional<core::AttachmentBytes> image = drawing_attachment(doc);
      // Nothing has been changed up to here, so without an image the window stays open and the
      // note it was meant for is still remembered.
      if (!image) return true;
      // The target is taken out of the model, so it applies to one save and the next drawing does
      // not go to the same note.
      const std::optional<std::string> target =
          std::exchange(state.model.target_note, std::nullopt);
      // Without a target the image becomes a new note, whose body is a title chosen by mode. The
      // host adds it, not this window.
      if (!target) {
        core::NewNote note;
        note.body = ui_text_of(
            state.host, doc.annotate_mode ? "capture.annotationTitle" : "capture.drawingTitle");
        note.images.push_back(std::move(*image));
        send_host_message(state.host, {HostMessageKind::add_note, 0, std::move(note)});
      } else {
        std::optional<core::Vault> vault;
        // The vault is copied while the model is locked, and the lock ends with this statement, so
        // adding the images does not hold up others who need the model.
        if (state.host.model) vault = ui::lock_app_model(*state.host.model)->vault;
        // A missing vault counts as a failure and gives the same toast as an update that did not
        // work.
        const bool added = vault && core::add_images_to_note(*vault, *target, {*image}).has_value();
        // A failed update says so instead of claiming the images were added.
        send_host_message(state.host,
                          {HostMessageKind::toast, 0,
                           ui_text_of(state.host, added ? "toast.images" : "toast.failed")});
      }
      close_window(requests);
      draw::close_drawing(state.model);
      return true;
    }
    case draw::DrawKeyOutcome::copy_image: {
      const std::vector<std::uint8_t> png = draw::render_png(doc);
      if (png.empty()) return true;
      // A failed copy says so, and keeps the label and the window as they
      // were rather than report a copy that did not happen.
      if (auto copied = os::copy_image_to_clipboard(png); !copied) {
        std::fprintf(stderr, "kiv: couldn't copy the drawing: %s\n",
                     copied.error().message.c_str());
        send_host_message(state.host,
                          {HostMessageKind::toast, 0, ui_text_of(state.host, "toast.failed")});
        return true;
      }
      send_host_message(state.host,
                        {HostMessageKind::toast, 0, ui_text_of(state.host, "toast.copied")});
      // An annotation copied is done with: the window closes, and its close
      // hook starts a fresh drawing.
      if (doc.annotate_mode) {
        close_window(requests);
        return true;
      }
      // The button itself reports the copy for 1.4 seconds, and then a posted function puts the
      // default label back.
      doc.draw_labels.copy = ui_text_of(state.host, "toast.copied");
      if (state.self) {
        // The wait is on a thread of its own so that the window keeps responding. The thread holds
        // a share of the window's handle, which keeps it valid until the post.
        std::thread([self = state.self] {
          std::this_thread::sleep_for(std::chrono::milliseconds(1400));
          oskel::post_to_window<DrawFrames>(*self, [](DrawWindowState& state) {
            state.model.doc.draw_labels.copy = draw::DrawLabels{}.copy;
          });
        }).detach();
      }
      return true;
    }
    // The remaining outcomes ask nothing of the window, but the key was used.
    default:
      return true;
  }
}

void offer_clipboard_picture(std::shared_ptr<oskel::WindowAppHandle> window) {
  if (!window) return;
  // The clipboard's owner may be slow to answer: read off the UI thread.
  std::thread([window = std::move(window)] {
    // Each failure on the way, from opening the clipboard to an empty picture, ends quietly, since
    // the user did not ask for this read.
    auto clipboard = window::SystemClipboard::open();
    if (!clipboard) return;
    auto png = (*clipboard)->read_png();
    if (!png || png->empty()) return;
    // The bytes move into the posted function, and the model is changed there and not on this
    // thread.
    oskel::post_to_window<DrawFrames>(*window, [png = std::move(*png)](DrawWindowState& state) {
      draw::offer_clipboard_image(state.model, png);
    });
  }).detach();
}

void open_draw_window(const WindowLink& link) {
  // Read before post_and_show, which shows the window and would make the answer false every time.
  const bool fresh = !link.app || !link.app->is_shown();
  post_and_show(link, [fresh, app = link.app](DrawWindowState& state) {
    // A blank start offers the picture the user may have just copied.
    if (draw::start_drawing(state.model, fresh)) offer_clipboard_picture(app);
  });
}

void open_annotate_window(const WindowLink& link, std::vector<std::uint8_t> png) {
  // A window already on screen is noted before it is activated, and annotate_image is told so
  // through `keep`.
  const bool keep = link.app && link.app->is_shown();
  post_and_show(link, [png = std::move(png), keep](DrawWindowState& state) {
    draw::annotate_image(state.model, png, keep);
  });
}

void open_annotate_into_note(const WindowLink& link, std::vector<std::uint8_t> bytes,
                             std::string note_id) {
  // The function is mutable so that it can move the note's id out of its capture.
  post_and_show(
      link, [bytes = std::move(bytes), id = std::move(note_id)](DrawWindowState& state) mutable {
        draw::annotate_into_note(state.model, bytes, std::move(id));
      });
}

// Describes one of the two windows; the mode decides its key, title and sizes, while the state and
// handlers are the same for both.
oskel::WindowSlot draw_window_slot(HostSender host, DrawWindowMode mode) {
  const bool annotate = mode == DrawWindowMode::annotate;
  oskel::WindowSlot slot;
  slot.key = annotate ? "annotate" : "draw";
  // The title is translated once, when the slot is made, and falls back to English without a
  // model.
  i18n::UiLanguage language = i18n::kEnglish;
  if (host.model) language = ui::lock_app_model(*host.model)->language;
  slot.spec.title = i18n::i18n_translate(language, annotate ? "window.annotate" : "window.draw");
  slot.spec.default_size = annotate ? oskel::LogicalSize{870, 694} : oskel::LogicalSize{894, 634};
  slot.options.min_size = annotate ? oskel::LogicalSize{870, 434} : oskel::LogicalSize{870, 414};
  oskel::set_opened_on_demand(slot);
  slot.handle = std::make_shared<oskel::WindowHandle>();
  if (!annotate) {
    // Only the draw window follows the always-on-top setting.
    slot.on_created = [handle = slot.handle, host](const std::shared_ptr<window::Window>&) {
      // The setting is read when the window is created, not when the slot is made, so a change in
      // between counts.
      const bool on_top = host.model && ui::lock_app_model(*host.model)->settings.always_on_top;
      ui::register_window(handle, "draw", on_top);
    };
  }
  // However the window closes (its Close action or the window manager),
  // unsaved strokes wait for the next opening rather than being lost.
  slot.spec.on_close = [](oskel::WindowFrames& frames, oskel::WindowRequests&) {
    // The frames come in as the general type and are used only if they are this window's kind.
    if (auto* window = oskel::frames_as<DrawFrames>(frames)) {
      draw::set_drawing_aside(window->state().model);
      frames.mark_dirty();
    }
  };
  // Copied out of the slot because make_frames runs after this function has returned. The state
  // keeps it for posting to its own window.
  std::shared_ptr<oskel::WindowAppHandle> self = slot.spec.app;
  slot.spec.make_frames = [host, self]() -> std::unique_ptr<oskel::WindowFrames> {
    DrawWindowState state;
    state.host = host;
    state.self = self;
    auto frames =
        oskel::make_runtime_frames<DrawWindowState>("Inter", std::move(state), &draw_window_view);
    // The tick is stored inside the object this plain pointer refers to, so the pointer can't
    // outlive its target. An owning pointer here would make the frames own themselves.
    DrawFrames* raw = frames.get();
    frames->core().keys.window_key_handler = oskel::KeyHandler(&draw_window_key);
    frames->core().frame.tick = [raw](oskel::WindowRuntimeCore&, oskel::WindowRequests& requests,
                                      double) { return draw_window_tick(raw->state(), requests); };
    return frames;
  };
  return slot;
}

}  // namespace kiv::app
