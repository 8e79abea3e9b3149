#pragma once
// The draw and annotate window: one window kind run twice, a blank canvas
// for a quick sketch ("draw") and a picture to draw over ("annotate"). Its
// state wraps kiv-draw's window model; the view shows the rendered drawing
// on the canvas with the zoom bar; pointer and keys go to kiv-draw; the
// drawing leaves the window only as a PNG, saved into a note or copied.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/attachments.h"
#include "kiv-draw/keys.h"
#include "kiv-draw/window_model.h"
#include "oskel-app/window_spec.h"
#include "oskel-runtime/view_context.h"
#include "oskel/key_input.h"

namespace kiv::app {

enum class DrawWindowMode : std::uint8_t { draw = 0, annotate = 1 };

struct DrawWindowState {
  // The view renders the drawing into the document's picture (and its
  // cache) and records the canvas size it was laid out at, so it writes here.
  mutable draw::DrawWindowModel model;
  HostSender host;
  // The window's own handle: the copy label's timer posts back through it.
  std::shared_ptr<oskel::WindowAppHandle> self;
};

// The window's specification for the mode, with its key and handles.
oskel::WindowSlot draw_window_slot(HostSender host, DrawWindowMode mode);

oskel::Element draw_window_view(oskel::Cx& cx, const DrawWindowState& state,
                                oskel::WindowAppearance appearance);

// A framework key as the drawing's key input sees it.
draw::DrawKeyEvent draw_key_event(const oskel::KeyInput& key);

// The saved image: "annotated.png" or "drawing.png" with the PNG; none when
// the drawing has nothing to export (an annotation without items).
std::optional<core::AttachmentBytes> drawing_attachment(const draw::DrawDoc& doc);

// Carries out what the key handling or the toolbar asked; false only for
// `not_handled`, so the key goes on to the framework.
bool run_draw_action(DrawWindowState& state, draw::DrawKeyOutcome action,
                     oskel::WindowRequests& requests);

// The opening operations, queued on the window's handle from any thread;
// each then shows and focuses the window.
void open_draw_window(const WindowLink& link);
// Reads the clipboard on a thread of its own; a picture there is queued on
// the window as its offer (dropped when the drawing now serves a note).
void offer_clipboard_picture(std::shared_ptr<oskel::WindowAppHandle> window);
void open_annotate_window(const WindowLink& link, std::vector<std::uint8_t> png);
void open_annotate_into_note(const WindowLink& link, std::vector<std::uint8_t> bytes,
                             std::string note_id);

}  // namespace kiv::app
