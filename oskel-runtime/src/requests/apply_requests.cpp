#include "oskel-runtime/apply_requests.h"

#include <cstdio>

#include "input/pointer/element_queries.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame_traces.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-text/text_layout_cache.h"
#include "oskel-text/text_system.h"
#include "selection/selection_requests.h"

namespace oskel {

namespace {

constexpr SpringRequest kDefaultSizeSpring{0.3f, 0.0f};

void refuse_dialog(WindowRuntimeCore& runtime, uint64_t id, const char* text) {
  FileDialogResult result;
  result.outcome = FileDialogOutcome::failed;
  result.error = text;
  push_input_record(runtime.pending_input, input::FileDialogAnswer{std::move(result), id});
}

void apply_file_dialogs(WindowRuntimeCore& runtime, WindowRequests& requests) {
  WindowHub& hub = runtime.hub;
  for (RequestCell<FileDialogCall>& cell : requests.file_dialogs) {
    if (!cell || !*cell) continue;
    FileDialogCall call = std::move(**cell);
    cell->reset();
    const uint64_t id = ++hub.next_dialog_id;
    hub.dialog_callbacks.emplace_back(id, std::move(call.callback));
    if (hub.overlay) {
      runtime_note(runtime, "file-dialog:overlay");
      refuse_dialog(runtime, id, "overlays cannot open file dialogs");
    } else if (hub.pending_dialog) {
      runtime_note(runtime, "file-dialog:busy");
      refuse_dialog(runtime, id, "a file dialog is already open");
    } else {
      runtime_note(runtime, "file-dialog:open:{}", {file_dialog_trace_name(call.request.kind)});
      call.request.id = id;
      call.request.started = false;
      hub.pending_dialog = std::move(call.request);
    }
  }
  requests.file_dialogs.clear();
}

void apply_size(WindowRuntimeCore& runtime, WindowRequests& requests) {
  if (!requests.size) return;
  WindowSizeRequest request = std::move(*requests.size);
  requests.size.reset();
  WindowHub& hub = runtime.hub;
  request.animation.reset();
  if (request.animate && !requests.messages_sent && !hub.no_animation) {
    request.animation = requests.spring.value_or(kDefaultSizeSpring);
  }
  const bool keep = request.keep || (hub.size && hub.size->keep);
  if (request.kind == SizeRequestKind::size) {
    hub.size = request;
  } else if (!hub.size) {
    hub.size = WindowSizeRequest{SizeRequestKind::flags_only, 0, 0, std::nullopt, false, false};
  }
  hub.size->keep = keep;
}

}  // namespace

void set_url_opener(WindowRuntimeCore& runtime, UrlOpener opener) {
  runtime.hub.url_opener = std::move(opener);
}

bool sync_text_settings(WindowRuntimeCore& runtime) {
  if (!runtime.text || !sync_text_defaults(*runtime.text)) return false;
  // Every measure and shaped layout was made with the old fonts, the ones
  // the nodes carry too: a memo would hand them on wherever a width stays.
  clear_window_text_caches(runtime.text_layouts);
  clear_frame_image_maps(runtime);
  forget_text_layouts(runtime.tree.nodes, runtime.layout);
  runtime.tree.dirty = 1;
  runtime.tree.relayout = 1;
  return true;
}

void flush_playground_commands(WindowRuntimeCore& runtime, WindowRequests& requests) {
  if (requests.playground_messages.empty()) return;
  if (runtime.tooling.playground_outbox) {
    for (PlaygroundMessage& m : requests.playground_messages)
      runtime.tooling.playground_outbox->push_back(std::move(m));
    runtime.tree.dirty = 1;
  }
  requests.playground_messages.clear();
}

void open_queued_links(WindowRuntimeCore& runtime, std::vector<LinkRequest>& links) {
  WindowHub& hub = runtime.hub;
  for (LinkRequest& link : links) {
    if (hub.url_opener) {
      if (auto error = hub.url_opener(link.url)) {
        std::fprintf(stderr, "oskel: open_url(%s): %s\n", link.url.c_str(), error->c_str());
      }
    } else {
      hub.opened_urls.push_back(std::move(link.url));
    }
  }
  links.clear();
}

void apply_handler_requests(WindowRuntimeCore& runtime, WindowRequests& requests) {
  WindowHub& hub = runtime.hub;
  // 1. Element queries: answered now, and what the answers ask is applied
  // with the rest of the record.
  query_elements(runtime, requests);
  // 2. Dismissal: the stronger request wins.
  hub.dismissal = std::max(hub.dismissal, requests.dismissal);
  requests.dismissal = WindowDismissal::none;
  hub.minimize_request = hub.minimize_request || requests.minimize;
  requests.minimize = false;
  // 3. Messages: the playground's, then those for the tooling's desktop
  // model.
  flush_playground_commands(runtime, requests);
  if (!requests.messages.empty()) {
    requests.messages_sent = true;
    if (hub.in_desktop) {
      for (std::string& m : requests.messages) hub.desktop_outbox.push_back(std::move(m));
      runtime.tree.dirty = 1;
    }
    requests.messages.clear();
  }
  // 4. Links.
  open_queued_links(runtime, requests.links);
  // 5. Forget a sensitive copy; a plain pending write stays.
  if (requests.forget_sensitive_copy) {
    requests.forget_sensitive_copy = false;
    if (hub.pending_write && hub.pending_write->clear_after) hub.pending_write.reset();
    hub.clear_requested = true;
  }
  // 6. Write.
  if (requests.clipboard_write) {
    hub.pending_write = std::move(requests.clipboard_write);
    requests.clipboard_write.reset();
  }
  // The frame applies a selection change at its fixed points.
  take_selection_request(runtime.selection, requests);
  // 7. Paste into what has focus now.
  if (requests.paste) {
    requests.paste = false;
    hub.pending_paste.emplace(runtime.focus.focused_path);
  }
  // 8. Read callbacks.
  for (auto& cell : requests.clipboard_reads) {
    if (!cell || !*cell) continue;
    auto callback = std::move(**cell);
    cell->reset();
    const uint64_t id = ++hub.next_clipboard_read_id;
    hub.clipboard_read_callbacks.emplace_back(id, std::move(callback));
    hub.queued_reads.push_back(id);
  }
  requests.clipboard_reads.clear();
  // 9. Pop-up menus join the back of the queue; nothing is shown here.
  for (auto& cell : requests.popup_menus) {
    if (!cell || !*cell) continue;
    hub.popups.requests.push_back(std::move(**cell));
    cell->reset();
  }
  requests.popup_menus.clear();
  // 10. File dialogs.
  apply_file_dialogs(runtime, requests);
  // 11. Glyph mode: glyphs from their plain outlines, without the hinting
  // warp. The switch is part of every glyph key, so glyphs drawn before
  // are not reused for the other mode.
  if (requests.glyph_mode) {
    if (*requests.glyph_mode != hub.glyph_mode) {
      hub.glyph_mode = *requests.glyph_mode;
      if (runtime.text) runtime.text->vertical_hinting = !hub.glyph_mode;
      runtime.tree.dirty = 1;
    }
    requests.glyph_mode.reset();
  }
  // 12. Font configuration: the pair becomes the thread's text settings,
  // which every window of the thread follows; this one at once.
  if (requests.font_config) {
    hub.font_config = std::move(requests.font_config);
    requests.font_config.reset();
    set_text_defaults(hub.font_config->first, hub.font_config->second);
    sync_text_settings(runtime);
  }
  // 13. Surface format.
  if (requests.linear_surface) {
    if (*requests.linear_surface != hub.linear_surface) {
      hub.linear_surface = *requests.linear_surface;
      // A target without sRGB encoding gets colours the paint encodes.
      runtime.paint.encode_srgb = hub.linear_surface;
      runtime.tree.dirty = 1;
    }
    requests.linear_surface.reset();
  }
  // 14. Blur.
  if (requests.blur) {
    requests.blur = false;
    if (runtime.focus.focused_path) {
      focus_element(runtime, std::nullopt);
      runtime.tree.dirty = 1;
    }
    runtime.focus.last_focused_path.reset();
  }
  // 15. Title.
  if (requests.title) {
    if (requests.title != runtime.window.window_title) {
      runtime.window.window_title = std::move(requests.title);
      runtime.window.window_title_changed = true;
    }
    requests.title.reset();
  }
  // 16. Size.
  apply_size(runtime, requests);
}

}  // namespace oskel
