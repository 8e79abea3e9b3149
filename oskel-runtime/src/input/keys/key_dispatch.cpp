#include "oskel-runtime/key_dispatch.h"

#include <algorithm>
#include <utility>

#include "input/focus/field_focus.h"
#include "input/held_actions.h"
#include "input/keys/key_steps.h"
#include "input/pointer/link_activation.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_entry.h"
#include "oskel-runtime/modifier_tracking.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/edit_binding.h"
#include "scroll/scroll_anchoring.h"

namespace oskel {

namespace {

bool is_navigation(KeyKind kind) {
  switch (kind) {
    case KeyKind::left:
    case KeyKind::right:
    case KeyKind::up:
    case KeyKind::down:
    case KeyKind::home:
    case KeyKind::end:
    case KeyKind::page_up:
    case KeyKind::page_down:
    case KeyKind::tab:
      return true;
    default:
      return false;
  }
}

const KeyHandler* release_handler(const RetainedNode& node) {
  if (!node.callbacks) return nullptr;
  const KeyHandler& h = node.callbacks->key_handlers[static_cast<size_t>(KeySlot::key_release)];
  return h ? &h : nullptr;
}

// A disabled node, or one outside the active modal scope, ends a walk of key
// handlers towards the root.
bool outside_trap(const WindowRuntimeCore& runtime, uint32_t index) {
  if (runtime.tree.nodes[index].inert) return true;
  return runtime.focus.modal_scope_start &&
         (index >= runtime.focus.modal_scope_mask.size() || !runtime.focus.modal_scope_mask[index]);
}

// Whether the swallowing after a composition eats this release.
bool swallow_release(WindowRuntimeCore& runtime) {
  KeyState& k = runtime.keys;
  if (composition_active(runtime)) {
    if (k.swallow_count > 0) k.swallow_count -= 1;
    return true;
  }
  if (k.swallow_count > 0) {
    if (--k.swallow_count == 0) k.swallow_next = false;
    return true;
  }
  return std::exchange(k.swallow_next, false);
}

void note_key_press(WindowRuntimeCore& runtime, bool repeat) {
  KeyState& k = runtime.keys;
  if (composition_active(runtime)) {
    if (!repeat) k.swallow_count += 1;
    k.swallow_next = true;
    return;
  }
  if (repeat) return;
  k.swallow_count = 0;
  k.swallow_next = false;
  k.key_down_target = runtime.focus.focused_path;
  k.held_keys += 1;
}

const KeyHandler* key_handler_of(const Rc<ElementCallbacks>& callbacks) {
  if (!callbacks) return nullptr;
  const KeyHandler& h = callbacks->key_handlers[static_cast<size_t>(KeySlot::key)];
  return h ? &h : nullptr;
}

// The on-key handlers from the focused element up, stopping at a node that
// is leaving or outside the focus trap. A focused element whose node went
// is heard through what the last commit kept of it. A text field's keys go
// to the field instead.
bool offer_to_focused_chain(WindowRuntimeCore& runtime, const KeyInput& key,
                            WindowRequests& requests) {
  const auto& path = runtime.focus.focused_path;
  if (!path || !runtime.keys.key_handlers_on) return false;
  std::vector<KeyHandler> chain;
  if (const auto focused = focused_focusable(runtime)) {
    if (focused_text_field(runtime)) return false;
    for (std::optional<uint32_t> i = focused; i; i = runtime.tree.nodes[*i].parent) {
      if (outside_trap(runtime, *i) || is_in_exiting_subtree(runtime, *i)) break;
      if (const KeyHandler* h = key_handler_of(runtime.tree.nodes[*i].callbacks))
        chain.push_back(*h);
    }
  } else if (!live_node_by_path(runtime, *path) && !detached_text_field(runtime, *path)) {
    const auto kept = runtime.keys.keyed_targets.find(*path);
    const KeyHandler* h =
        kept != runtime.keys.keyed_targets.end() ? key_handler_of(kept->second) : nullptr;
    if (h) chain.push_back(*h);
  }
  for (const KeyHandler& handler : chain) {
    if (call_key_handler(runtime, handler, key, requests)) return true;
    requests.dispatch_flag = false;
  }
  return false;
}

bool window_handler(WindowRuntimeCore& runtime, const KeyInput& key, WindowRequests& requests) {
  KeyHandler handler = runtime.keys.window_key_handler;
  if (!handler || !runtime.keys.key_handlers_on) return false;
  if (call_key_handler(runtime, handler, key, requests)) return true;
  requests.dispatch_flag = false;
  return false;
}

// The bindings the key presses, in order, until one takes it; the one that
// took a press hears its auto-repeats.
bool run_key_bindings(WindowRuntimeCore& runtime, const KeyInput& key, WindowRequests& requests) {
  const std::optional<std::string> focused = runtime.focus.focused_path;
  for (const size_t i : matched_key_bindings(runtime.keys.key_bindings, key)) {
    // A callback may rewrite the table; the ones it left are still asked.
    if (i >= runtime.keys.key_bindings.size()) break;
    KeyHandler callback = runtime.keys.key_bindings[i].callback;
    if (!callback) continue;
    if (call_key_handler(runtime, callback, key, requests)) {
      runtime.keys.binding_press = BindingPress{key.value, focused, i};
      return true;
    }
    requests.dispatch_flag = false;
  }
  return false;
}

void forget_binding_press(KeyState& keys, const KeyValue& released) {
  if (keys.binding_press && key_value_eq(keys.binding_press->key, released))
    keys.binding_press.reset();
}

// An auto-repeat of the press a binding took goes to that binding alone, as
// long as focus has not moved since the press.
std::optional<KeyHandler> repeat_continuation(const WindowRuntimeCore& runtime,
                                              const KeyInput& key) {
  const auto& press = runtime.keys.binding_press;
  if (!press || !key_value_eq(press->key, key.value) ||
      press->focused != runtime.focus.focused_path ||
      press->binding >= runtime.keys.key_bindings.size())
    return std::nullopt;
  return runtime.keys.key_bindings[press->binding].callback;
}

bool focused_owns_arrows(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return false;
  const auto index = live_node_by_path(runtime, *runtime.focus.focused_path);
  return index && owns_arrow_keys(runtime, *index);
}

}  // namespace

std::vector<size_t> matched_key_bindings(const std::vector<KeyBinding>& bindings,
                                         const KeyInput& key) {
  std::vector<size_t> matched;
  for (size_t i = 0; i < bindings.size(); ++i)
    if (bindings[i].pressed_by && bindings[i].pressed_by(key)) matched.push_back(i);
  return matched;
}

std::optional<uint32_t> focused_text_field(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return std::nullopt;
  const auto index = live_node_by_path(runtime, *runtime.focus.focused_path);
  if (!index) return std::nullopt;
  const RetainedNode& node = runtime.tree.nodes[*index];
  if (!node.edit_binding || !node.edit_binding->accessor) return std::nullopt;
  return index;
}

bool composition_active(WindowRuntimeCore& runtime) {
  // Without focus the window's own input-method hook may be composing.
  if (!runtime.focus.focused_path)
    return runtime.keys.input_method_hook && runtime.keys.hook_composition;
  const std::shared_ptr<const EditBinding> binding = focused_text_binding(runtime);
  if (!binding) return false;
  if (!binding->accessor) return binding->snapshot.composition.has_value();
  WindowRequests scratch;
  HandlerContext cx{&scratch, {}};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  return binding->accessor(access).composition.has_value();
}

std::optional<std::string> focused_item_key(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return std::nullopt;
  const std::string& path = *runtime.focus.focused_path;
  if (const auto index = first_node_with_path(runtime.tree.nodes, path)) {
    const RetainedNode& node = runtime.tree.nodes[*index];
    if (const auto link = current_link_of(runtime, *index)) return node.text->links[*link].text;
    if (node.key) return node.key;
  }
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void handle_key_event(WindowRuntimeCore& runtime, KeySignal signal, std::optional<KeyInput> key,
                      uint32_t character, std::optional<kiv::SecretString> text) {
  input::KeyEvent record;
  record.text = std::move(text);
  record.key = std::move(key);
  record.character = character;
  record.signal = signal;
  handle_key_event(runtime, std::move(record));
}

void handle_key_event(WindowRuntimeCore& runtime, input::KeyEvent event) {
  if (escape_ends_pointer_press(runtime, event.signal)) return;
  push_input_record(runtime.pending_input, std::move(event));
  runtime.frame.needs_frame = true;
}

void handle_key_signal(WindowRuntimeCore& runtime, KeySignal signal) {
  // The modifiers hold from the signal on: a press that arrives before the
  // next frame applies this record reads them already.
  store_modifier_state(runtime, signal);
  if (escape_ends_pointer_press(runtime, signal)) return;
  input::KeyEvent record;
  record.signal = signal;
  push_input_record(runtime.pending_input, std::move(record));
  runtime.frame.needs_frame = true;
}

void queue_key_input(WindowRuntimeCore& runtime, KeyInput key, input::KeyRoute route) {
  if (escape_ends_pointer_press(runtime, key)) return;
  push_input_record(runtime.pending_input, input::QueuedKey{.key = std::move(key), .route = route});
  runtime.frame.needs_frame = true;
}

bool queue_key_release(WindowRuntimeCore& runtime, KeyInput key) {
  const bool busy =
      !runtime.pending_input.empty() || runtime.tree.dirty || runtime.frame.input_commit_pending;
  // An idle window decides at once; a busy one in order with the presses
  // queued before it.
  if (!busy) forget_binding_press(runtime.keys, key.value);
  if (!busy && !runtime.keys.key_release_handlers_present) return false;
  if (!busy && swallow_release(runtime)) return false;
  push_input_record(runtime.pending_input, input::KeyRelease{std::move(key)});
  runtime.frame.needs_frame = true;
  return true;
}

bool key_repeat_guard(WindowRuntimeCore& runtime, uint8_t code, const KeyValue* key, bool repeat,
                      bool pressed) {
  constexpr uint8_t kModifierCodes[] = {50, 51, 53, 55, 56, 58, 59, 60, 61, 115};
  if (code != kKeyCodeFromValue && std::find(std::begin(kModifierCodes), std::end(kModifierCodes),
                                             code) != std::end(kModifierCodes))
    return false;
  if (code == kKeyCodeFromValue && (!key || key->kind == KeyKind::modifier)) return false;
  auto& pair = runtime.keys.pending_key_pair;
  if (!pressed) {
    pair.reset();
    return false;
  }
  std::string identity;
  if (code != kKeyCodeFromValue) {
    identity = "#" + std::to_string(code);
  } else {
    identity = std::string(key_value_name(*key)) + ":" + std::string(key->text.reveal()) + ":" +
               std::to_string(static_cast<uint32_t>(key->character)) + ":" +
               std::to_string(key->number);
  }
  if (!repeat) {
    pair = PendingKeyPair{std::move(identity), runtime.focus.focused_path};
    return false;
  }
  return pair && pair->key == identity && pair->focused != runtime.focus.focused_path;
}

bool apply_key_record(WindowRuntimeCore& runtime, InputRecord& record, WindowRequests& frame) {
  auto dispatch = [&](const KeyInput& key, bool repeat) {
    WindowRequests requests = window_requests_new(runtime);
    const bool taken = handle_key_input(runtime, key, repeat, requests);
    merge_window_requests(frame, std::move(requests));
    return taken;
  };
  if (auto* event = std::get_if<input::KeyEvent>(&record.payload)) {
    const KeySignal signal = event->signal;
    // The focused element hears the raw signal first; modifier keys it
    // took never reach key handlers as modifier-key presses.
    WindowRequests signal_requests = window_requests_new(runtime);
    const bool suppressed = send_key_signal(runtime, signal, signal_requests);
    merge_window_requests(frame, std::move(signal_requests));
    if (signal.form() == KeySignal::Form::cleared) {
      runtime.keys.pending_key_pair.reset();
      runtime.keys.binding_press.reset();
      store_modifier_state(runtime, signal);
      for (const KeyInput& modifier :
           modifier_key_events(runtime.keys.modifier_keys, signal, suppressed))
        dispatch(modifier, false);
      runtime.keys.key_down_target.reset();
      runtime.keys.held_keys = 0;
      return suppressed;
    }
    store_modifier_state(runtime, signal);
    bool taken = suppressed;
    for (const KeyInput& modifier :
         modifier_key_events(runtime.keys.modifier_keys, signal, suppressed))
      taken |= dispatch(modifier, false);
    // Releases travel as release records only, so a key value on a released
    // signal is never dispatched a second time here.
    if (signal.form() == KeySignal::Form::key &&
        key_repeat_guard(runtime, signal.code(), event->key ? &event->key->value : nullptr,
                         signal.repeat(), signal.pressed()))
      return taken;
    if (!event->key || signal.form() != KeySignal::Form::key || !signal.pressed()) return taken;
    note_key_press(runtime, signal.repeat());
    return dispatch(*event->key, signal.repeat()) || taken;
  }
  if (auto* queued = std::get_if<input::QueuedKey>(&record.payload)) {
    if (key_repeat_guard(runtime, kKeyCodeFromValue, &queued->key.value, queued->repeat))
      return false;
    // A key a story typed on the playground stage is no press of the user's:
    // no release will follow it, so it is not counted as held.
    const bool synthetic = queued->route == input::KeyRoute::stage;
    if (queued->key.value.kind != KeyKind::modifier && !synthetic)
      note_key_press(runtime, queued->repeat);
    if (queued->route == input::KeyRoute::window) return dispatch(queued->key, queued->repeat);
    WindowRequests requests = window_requests_new(runtime);
    const bool taken = playground_stage_input(runtime, queued->key, requests);
    merge_window_requests(frame, std::move(requests));
    return taken;
  }
  if (auto* release = std::get_if<input::KeyRelease>(&record.payload)) {
    key_repeat_guard(runtime, kKeyCodeFromValue, &release->key.value, false, false);
    WindowRequests requests = window_requests_new(runtime);
    const bool taken = dispatch_key_release(runtime, release->key, requests);
    merge_window_requests(frame, std::move(requests));
    release->key.value.text.clear();
    return taken;
  }
  return false;
}

void record_keyed_targets(WindowRuntimeCore& runtime) {
  auto& targets = runtime.keys.keyed_targets;
  std::unordered_map<std::string, Rc<ElementCallbacks>> kept;
  // The focused element's entry outlives its node, also when this commit's
  // focus repair let go of it (the focus may be carried back).
  for (const auto* path : {&runtime.focus.focused_path, &runtime.focus.focus_at_commit_start}) {
    if (!*path) continue;
    if (const auto at = targets.find(**path); at != targets.end()) kept.insert(*at);
  }
  const uint32_t live = std::min<uint32_t>(runtime.tree.live_node_count,
                                           static_cast<uint32_t>(runtime.tree.nodes.size()));
  for (uint32_t i = 0; i < live; ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || !node_is_focusable(node) || !key_handler_of(node.callbacks)) continue;
    kept.insert_or_assign(node.path, node.callbacks);
  }
  targets = std::move(kept);
}

bool playground_stage_input(WindowRuntimeCore& runtime, const KeyInput& key,
                            WindowRequests& requests) {
  ToolingState& tooling = runtime.tooling;
  if (!tooling.playground_stage || !tooling.playground_stage->shown)
    return handle_key_input(runtime, key, false, requests);
  // Focus outside every stage steps aside while the story's key is handled,
  // so that the key reaches the story and not the playground's own list.
  std::optional<std::string> lifted;
  if (const auto& focused = runtime.focus.focused_path) {
    const auto index = node_by_key(runtime, *focused);
    if (index && !in_playground_stage(runtime, *index))
      lifted = std::exchange(runtime.focus.focused_path, std::nullopt);
  }
  // While the key is in flight the playground reads the keyboard as being
  // in the stage, so that its own keys (an "r" replays) leave it alone.
  tooling.stage_key_in_flight = true;
  const bool taken = handle_key_input(runtime, key, false, requests);
  tooling.stage_key_in_flight = false;
  if (lifted && !runtime.focus.focused_path) {
    tooling.outside_focus_key = lifted;
    runtime.focus.focused_path = std::move(lifted);
  }
  return taken;
}

bool send_key_signal(WindowRuntimeCore& runtime, KeySignal signal, WindowRequests& requests) {
  if (!runtime.focus.focused_path) return false;
  const auto index = live_node_by_path(runtime, *runtime.focus.focused_path);
  if (!index) return false;
  const RetainedNode& node = runtime.tree.nodes[*index];
  if (!node.callbacks || !node.callbacks->on_key_signal) return false;
  KeySignalHandler held = node.callbacks->on_key_signal;
  HandlerContext cx{&requests, {}};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  return held(access, cx, signal);
}

bool handle_key_input(WindowRuntimeCore& runtime, const KeyInput& key, bool repeat,
                      WindowRequests& requests) {
  // The keyboard takes over scrolling: pending anchors and reveals would
  // fight the keys' own moves.
  clear_scroll_requests(runtime);
  requests.focused_item_key = focused_item_key(runtime);
  if (key.value.kind == KeyKind::modifier) {
    if (repeat) return false;
    if (const auto field = focused_field_binding(runtime)) {
      KeyHandler on_key = field->on_key;
      return on_key && runtime.keys.key_handlers_on &&
             call_key_handler(runtime, on_key, key, requests);
    }
    return window_handler(runtime, key, requests);
  }
  requests.key_repeat = repeat;
  if (repeat) {
    if (const auto continuation = repeat_continuation(runtime, key)) {
      KeyHandler callback = *continuation;
      return callback && call_key_handler(runtime, callback, key, requests);
    }
  } else {
    runtime.keys.binding_press.reset();
  }
  const bool focus_was_visible = runtime.focus.focus_visible;
  const bool command_held = key.modifiers.any_command();
  if (!command_held && is_navigation(key.value.kind)) runtime.focus.focus_visible = true;
  // Enter and Escape belong to a composition in progress; Space does not.
  const bool enter_or_escape = is_press_key(key.value) && key.value.kind != KeyKind::text;
  if (enter_or_escape && composition_active(runtime)) return true;

  const bool focused_at_start = runtime.focus.focused_path.has_value();
  if (offer_to_focused_chain(runtime, key, requests)) return true;
  if (run_key_bindings(runtime, key, requests)) return true;

  const std::shared_ptr<const EditBinding> field = focused_field_binding(runtime);
  if (key.value.kind == KeyKind::enter && key.modifiers.none() && !field &&
      !focused_owns_arrows(runtime) && activate_default(runtime, requests))
    return true;
  // The playground around the window: a stage that claims keys hands them
  // to the window's handler first, then the playground's own keys.
  const bool stage_claim = runtime.tooling.stage_claims_keys && runtime.tooling.stage_claims_keys();
  if (stage_claim && window_handler(runtime, key, requests)) return true;
  if (runtime.tooling.playground_keys && runtime.tooling.playground_keys(key, repeat, requests))
    return true;
  if (!stage_claim && !focused_at_start && window_handler(runtime, key, requests)) return true;
  if (field && runtime.keys.key_handlers_on) {
    KeyHandler on_key = field->on_key;
    if (on_key) {
      if (call_key_handler(runtime, on_key, key, requests)) return true;
      requests.dispatch_flag = false;
    }
  }
  // Control+V in a text box, or over a window that takes pastes, asks the
  // clipboard; the content comes back as a paste record. The host asks
  // itself when the chord meets a focused element in an idle window; here
  // come the others: nothing focused, input queued ahead of the chord (the
  // paste follows it, into the focus of its turn), scripted keys.
  if (key.value.kind == KeyKind::command && key.value.character == U'v' && key.modifiers.cmd &&
      !key.modifiers.alt && !key.modifiers.logo && has_paste_target(runtime)) {
    if (!repeat) requests.paste = true;
    return true;
  }
  if (text_field_tab(runtime, key, requests)) return true;
  if (!command_held && key_commands_before_edit(runtime, key, repeat, focus_was_visible, requests))
    return true;
  if (text_field_edit(runtime, key, requests)) return true;
  if (!stage_claim && focused_at_start && window_handler(runtime, key, requests)) {
    trace_input_format(runtime.hub.trace, "key {}", key_value_name(key.value));
    return true;
  }
  return key_commands_after_edit(runtime, key, repeat, requests);
}

std::optional<uint32_t> next_key_release_node(const WindowRuntimeCore& runtime, uint32_t& cursor,
                                              std::span<const uint32_t> listed) {
  while (cursor > 0) {
    const uint32_t i = --cursor;
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || outside_trap(runtime, i) || !release_handler(node)) continue;
    if (std::find(listed.begin(), listed.end(), i) == listed.end()) return i;
  }
  return std::nullopt;
}

bool dispatch_key_release(WindowRuntimeCore& runtime, const KeyInput& key,
                          WindowRequests& requests) {
  forget_binding_press(runtime.keys, key.value);
  KeyState& k = runtime.keys;
  if (swallow_release(runtime)) return false;
  requests.focused_item_key = focused_item_key(runtime);
  const auto target =
      k.key_down_target ? live_node_by_path(runtime, *k.key_down_target) : std::nullopt;
  const auto focus = runtime.focus.focused_path
                         ? live_node_by_path(runtime, *runtime.focus.focused_path)
                         : std::nullopt;
  auto secure_field = [&](std::optional<uint32_t> i) {
    return i && runtime.tree.nodes[*i].edit_binding &&
           runtime.tree.nodes[*i].edit_binding->snapshot.secure;
  };
  const bool secure = target ? secure_field(target) : secure_field(focus);
  if (k.held_keys == 0 || --k.held_keys == 0) k.key_down_target.reset();

  std::vector<uint32_t> listed;
  auto walk = [&](std::optional<uint32_t> from) {
    for (auto i = from; i; i = runtime.tree.nodes[*i].parent) {
      if (outside_trap(runtime, *i)) break;
      if (std::find(listed.begin(), listed.end(), *i) == listed.end()) listed.push_back(*i);
    }
  };
  walk(target);
  walk(focus);
  // Nobody to aim at, or focus on the root of the open scope itself: every
  // handler in scope hears the release, the last node first.
  const bool on_scope_root = runtime.focus.modal_scope_start && focus &&
                             *focus == *runtime.focus.modal_scope_start &&
                             (!target || *target == *focus);
  if (listed.empty() || on_scope_root) {
    uint32_t cursor = static_cast<uint32_t>(runtime.tree.nodes.size());
    while (const auto next = next_key_release_node(runtime, cursor, listed))
      listed.push_back(*next);
  } else if (target && focus && *target != *focus) {
    std::vector<uint32_t> chain;
    for (auto i = focus; i; i = runtime.tree.nodes[*i].parent) chain.push_back(*i);
    auto rank = [&](uint32_t i) {
      auto at = std::find(chain.begin(), chain.end(), i);
      return at == chain.end() ? chain.size() : static_cast<size_t>(at - chain.begin());
    };
    std::stable_sort(listed.begin(), listed.end(),
                     [&](uint32_t a, uint32_t b) { return rank(a) < rank(b); });
  }
  for (uint32_t i : listed) {
    const KeyHandler* handler = release_handler(runtime.tree.nodes[i]);
    if (!handler) continue;
    KeyHandler held = *handler;
    if (call_key_handler(runtime, held, key, requests)) {
      if (secure)
        trace_input_line(runtime.hub.trace, "key-up [redacted]");
      else
        trace_input_format(runtime.hub.trace, "key-up {}", key_value_name(key.value));
      return true;
    }
    requests.dispatch_flag = false;
  }
  return false;
}

}  // namespace oskel
