/*
 * Creates the record in which handlers collect what they ask of the window, and folds one such
 * record into another. In a merge `dst` holds the earlier requests and `src` the later ones: lists
 * are joined in that order, flags add up, and a single value is replaced only when the later
 * record has one. A few fields have rules of their own, where a value must travel with its partner
 * or where the order of two steps decides the result.
 */
#include "oskel-runtime/window_requests.h"

#include <algorithm>
#include <iterator>

#include "oskel-runtime/selected_text.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

// The elements of `src` are moved from but stay in it, so it must not be read afterwards. The
// merge takes its source by value for this reason.
template <class T>
void append(std::vector<T>& dst, std::vector<T>& src) {
  dst.reserve(dst.size() + src.size());
  std::move(src.begin(), src.end(), std::back_inserter(dst));
}

template <class T>
void replace_when_present(std::optional<T>& dst, std::optional<T>& src) {
  if (src) dst = std::move(src);
}

// bytes[1] collects bits from both sides in every case where `src` has a tag: 1 merged with 2
// gives 3. A whole state replaces all the rest. Any other state sets the words only when `dst` had
// no tag yet; otherwise it adds its bits and nothing more.
void merge_text_input_state(TextInputState& dst, const TextInputState& src) {
  if (src.tag == TextInputTag::none) return;
  if (dst.tag == TextInputTag::none) {
    dst.tag = src.tag;
    if (src.tag == TextInputTag::whole) {
      dst.words = src.words;
      dst.word = src.word;
      dst.bytes = src.bytes;
    } else {
      dst.words = src.words;
      dst.word = 0;
      // The first byte and `word` are taken only from a whole state, so here they start at zero.
      dst.bytes = {0, src.bytes[1]};
    }
    return;
  }
  if (src.tag == TextInputTag::whole) {
    const uint8_t second = dst.bytes[1] | src.bytes[1];
    dst = src;
    dst.bytes[1] = second;
    return;
  }
  dst.bytes[1] |= src.bytes[1];
}

}  // namespace

WindowRequests window_requests_new() {
  WindowRequests requests;
  requests.input_time = current_input_time();
  return requests;
}

// Modifiers and selection are those of the moment of the call. The trace is created only when
// something listens, and the merge skips an absent one.
WindowRequests window_requests_new(WindowRuntimeCore& runtime) {
  WindowRequests requests = window_requests_new();
  requests.modifiers = runtime.keys.modifiers;
  requests.selection = current_selection(runtime);
  if (runtime.hub.trace.active() || runtime.motion.recorder) requests.trace.emplace();
  return requests;
}

void merge_window_requests(WindowRequests& dst, WindowRequests src) {
  append(dst.clipboard_reads, src.clipboard_reads);
  append(dst.element_queries, src.element_queries);
  append(dst.text_flights, src.text_flights);
  append(dst.aux_requests, src.aux_requests);
  append(dst.reveals, src.reveals);
  append(dst.anchor_keys, src.anchor_keys);
  append(dst.scroll_to_end, src.scroll_to_end);
  append(dst.page_scrolls, src.page_scrolls);
  append(dst.scroll_to, src.scroll_to);
  append(dst.sticky_keys, src.sticky_keys);
  append(dst.wake_after, src.wake_after);
  append(dst.links, src.links);
  append(dst.playground_messages, src.playground_messages);
  append(dst.popup_menus, src.popup_menus);
  append(dst.file_dialogs, src.file_dialogs);
  append(dst.messages, src.messages);
  if (src.trace) {
    if (!dst.trace) dst.trace.emplace();
    append(dst.trace->lines, src.trace->lines);
    append(dst.trace->values, src.trace->values);
  }
  dst.paste |= src.paste;
  dst.messages_sent |= src.messages_sent;
  // The greater value wins, whichever side it came from.
  dst.dismissal = std::max(dst.dismissal, src.dismissal);
  dst.copy_selection |= src.copy_selection;
  dst.host_flag |= src.host_flag;
  dst.blur |= src.blur;
  dst.frame_flag_a |= src.frame_flag_a;
  dst.frame_flag_b |= src.frame_flag_b;
  dst.frame_flag_c |= src.frame_flag_c;
  dst.minimize |= src.minimize;
  merge_text_input_state(dst.text_input_state, src.text_input_state);
  // Must come before the write is merged: it drops the earlier write only, so a source that both
  // forgets and writes keeps its own new write.
  if (src.forget_sensitive_copy) {
    dst.clipboard_write.reset();
    dst.forget_sensitive_copy = true;
  }
  replace_when_present(dst.clipboard_write, src.clipboard_write);
  // The flag belongs to the selection and is copied only along with it; alone it would describe
  // the wrong one.
  if (src.virtual_selection) {
    dst.virtual_selection = std::move(src.virtual_selection);
    dst.virtual_selection_flag = src.virtual_selection_flag;
  }
  // A set option holding true is never turned back: true then false stays true, while false then
  // true becomes true.
  if (src.host_option && (!dst.host_option || (*src.host_option && !*dst.host_option))) {
    dst.host_option = src.host_option;
  }
  replace_when_present(dst.title, src.title);
  replace_when_present(dst.font_config, src.font_config);
  replace_when_present(dst.size, src.size);
  replace_when_present(dst.handle_slot, src.handle_slot);
  replace_when_present(dst.glyph_mode, src.glyph_mode);
  replace_when_present(dst.linear_surface, src.linear_surface);
  // The words go with the context, so they too are left alone when the source has none.
  if (src.pointer_context) {
    dst.pointer_context = src.pointer_context;
    dst.pointer_context_words = src.pointer_context_words;
  }
  replace_when_present(dst.transition_override, src.transition_override);
  replace_when_present(dst.color_spring_override, src.color_spring_override);
  replace_when_present(dst.presence_override, src.presence_override);
  dst.instant |= src.instant;
  dst.reset |= src.reset;
  dst.skip_motion |= src.skip_motion;
  dst.settle_frames |= src.settle_frames;
  dst.scroll_flag |= src.scroll_flag;
}

// Looks only at the lists of queries, flights, aux requests, scrolling and keys. A record with
// nothing but a new title or a clipboard write counts as having no content.
bool window_requests_have_content(const WindowRequests& r) {
  return !r.element_queries.empty() || !r.text_flights.empty() || !r.aux_requests.empty() ||
         !r.reveals.empty() || !r.scroll_to_end.empty() || !r.page_scrolls.empty() ||
         !r.scroll_to.empty() || !r.sticky_keys.empty() || !r.anchor_keys.empty();
}

}  // namespace oskel
