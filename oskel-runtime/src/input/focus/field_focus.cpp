#include "input/focus/field_focus.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"
#include "oskel/edit_model.h"
#include "oskel/state_access.h"

namespace oskel {

namespace {

bool is_bound_field(const RetainedNode& node) {
  return !node.taken && node.edit_binding && node.edit_binding->accessor;
}

bool holds_focus(const RetainedNode& node) {
  return is_bound_field(node) && node.edit_binding->snapshot.focused;
}

// Reaches the edit models bound to the window's fields.
struct ModelAccess {
  WindowRequests scratch;
  HandlerContext cx{&scratch};
  StateAccess access;
  explicit ModelAccess(WindowRuntimeCore& runtime)
      : access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx} {}
  const EditModel* operator()(const EditBinding& binding) { return &binding.accessor(access); }
};

bool contains(const std::vector<const EditModel*>& models, const EditModel* model) {
  return std::find(models.begin(), models.end(), model) != models.end();
}

bool is_dismissed(const WindowRuntimeCore& runtime, const EditModel& model) {
  const auto& claims = runtime.focus.dismissed_focus_claims;
  return std::any_of(claims.begin(), claims.end(), [&](const std::weak_ptr<const void>& claim) {
    return model.identity.is(claim);
  });
}

// Whether some field of the new tree, or a detached one, is bound to the
// model of that handle.
bool model_shown(WindowRuntimeCore& runtime, ModelAccess& models,
                 const std::weak_ptr<const void>& model) {
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (is_bound_field(node) && models(*node.edit_binding)->identity.is(model)) return true;
  }
  for (const auto& [field_path, binding] : runtime.focus.detached_text_fields)
    if (binding->accessor && models(*binding)->identity.is(model)) return true;
  return false;
}

// Fields that held focus as the commit began and whose field is gone: no
// node keeps the path and none shows the model.
void dismiss_vanished_claims(WindowRuntimeCore& runtime, ModelAccess& models) {
  const std::vector<std::string>& paths = runtime.focus.fields_focused_at_commit_start;
  const std::vector<const EditModel*>& held = runtime.focus.field_models_at_commit_start;
  for (size_t i = 0; i < held.size(); ++i) {
    const EditModel& model = *held[i];
    if (i < paths.size() && first_node_with_path(runtime.tree.nodes, paths[i])) continue;
    if (is_dismissed(runtime, model) || model_shown(runtime, models, model.identity.handle()))
      continue;
    runtime.focus.dismissed_focus_claims.push_back(model.identity.handle());
  }
}

// Focus is on a field that holds it.
bool focus_on_holding_field(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return false;
  if (const auto index = live_node_by_path(runtime, *runtime.focus.focused_path))
    return holds_focus(runtime.tree.nodes[*index]);
  const EditBinding* detached = detached_text_field(runtime, *runtime.focus.focused_path);
  return detached && detached->snapshot.focused;
}

}  // namespace

std::vector<const EditModel*> models_holding_focus(WindowRuntimeCore& runtime) {
  std::vector<const EditModel*> out;
  if (!runtime.hub.app_state) return out;
  ModelAccess models(runtime);
  for (const RetainedNode& node : runtime.tree.nodes)
    if (holds_focus(node)) out.push_back(models(*node.edit_binding));
  return out;
}

std::shared_ptr<const EditBinding> focused_text_binding(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return nullptr;
  const std::string& path = *runtime.focus.focused_path;
  if (const auto index = node_by_key(runtime, path)) {
    if (const auto& binding = runtime.tree.nodes[*index].edit_binding) return binding;
  }
  const auto detached = runtime.focus.detached_text_fields.find(path);
  if (detached == runtime.focus.detached_text_fields.end()) return nullptr;
  return detached->second;
}

std::shared_ptr<const EditBinding> focused_field_binding(const WindowRuntimeCore& runtime) {
  std::shared_ptr<const EditBinding> binding = focused_text_binding(runtime);
  if (!binding || !binding->accessor) return nullptr;
  return binding;
}

const EditBinding* detached_text_field(const WindowRuntimeCore& runtime, std::string_view path) {
  const auto& fields = runtime.focus.detached_text_fields;
  const auto at = fields.find(std::string(path));
  if (at == fields.end() || live_node_by_path(runtime, path)) return nullptr;
  return at->second.get();
}

void collect_detached_text_fields(WindowRuntimeCore& runtime) {
  auto& fields = runtime.focus.detached_text_fields;
  fields.clear();
  for (const auto& [field_path, binding] : runtime.scroll.carried_edits) {
    // A row shown again is its own field.
    if (binding && !live_node_by_path(runtime, field_path)) fields[field_path] = binding;
  }
}

namespace {

// Focus changed in a field whose typing group is open: the shared history
// is copied before it changes, and nothing is left to redo.
void settle_history_at_focus_change(EditModel& model) {
  if (!model.history || !model.history->typing) return;
  EditHistory& history = edit_history_mut(model);
  for (const EditHistoryEntry& entry : history.redo)
    history.bytes -= edit_history_entry_bytes(entry);
  history.redo.clear();
  // Typing before and after a change of focus are two steps to undo.
  history.typing = false;
}

}  // namespace

bool apply_edit_element_flags(const EditBinding& binding, EditModel& model, bool focused) {
  bool changed = false;
  // The line flag is also the field's mask style: a single-line secret
  // shows one bullet per character, any other a fixed row of twelve.
  model.set_line_mode(binding.single_line ? EditLineMode::single_line : EditLineMode::multi_line);
  if (binding.snapshot.secure && !model.secure) {
    edit_set_secure(model, true);
    changed = true;
  }
  model.keep_history = binding.keep_history && !model.secure ? 1 : 0;
  const uint8_t reveal = binding.reveal_mode;
  if (reveal != EditBinding::kRevealUnchanged && (reveal != 0) != model.revealed) {
    model.revealed = reveal != 0;
    changed = true;
  }
  if (model.focused == focused && (focused || !model.composition)) return changed;
  model.focused = focused;
  if (!focused) edit_discard_composition(model);
  settle_history_at_focus_change(model);
  return true;
}

bool write_field_focus(WindowRuntimeCore& runtime, const std::optional<std::string>& path) {
  if (!runtime.hub.app_state) return false;
  WindowRequests scratch;
  HandlerContext cx{&scratch};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  // One model shown by two fields holds focus when either does, and takes
  // the flags of the field that holds it (else of the first that shows it).
  struct Shown {
    const EditBinding* binding = nullptr;
    bool focused = false;
    std::vector<std::shared_ptr<const EditBinding>*> fields;
  };
  std::unordered_map<EditModel*, Shown> models;
  const auto show = [&](std::shared_ptr<const EditBinding>& field, std::string_view field_path) {
    Shown& shown = models[&field->accessor(access)];
    const bool focused = path && *path == field_path;
    if (!shown.binding || (focused && !shown.focused)) shown.binding = field.get();
    shown.focused |= focused;
    shown.fields.push_back(&field);
  };
  for (RetainedNode& node : runtime.tree.nodes) {
    if (is_bound_field(node)) {
      show(node.edit_binding, node.path);
    } else if (!node.taken && node.edit_binding) {
      // A field without a model of its own keeps its focus in what it shows.
      const bool focused = path && *path == node.path;
      if (node.edit_binding->snapshot.focused == focused) continue;
      auto kept = std::make_shared<EditBinding>(*node.edit_binding);
      kept->snapshot.focused = focused;
      node.edit_binding = std::move(kept);
    }
  }
  // Detached fields are bound too.
  for (auto& [field_path, binding] : runtime.focus.detached_text_fields) {
    if (!binding->accessor || live_node_by_path(runtime, field_path)) continue;
    show(binding, field_path);
  }
  bool changed = false;
  for (auto& [model, shown] : models) {
    if (!apply_edit_element_flags(*shown.binding, *model, shown.focused)) continue;
    changed = true;
    // What the fields show follows the model at once: whatever asks which
    // field holds focus before the next build gets the answer focus gave.
    for (std::shared_ptr<const EditBinding>* field : shown.fields) {
      auto fresh = std::make_shared<EditBinding>(**field);
      fresh->snapshot = edit_state_snapshot(*model);
      edit_normalize(fresh->snapshot);
      // A field the view made secure stays secure whatever its model says.
      fresh->snapshot.secure = fresh->snapshot.secure || (*field)->snapshot.secure;
      *field = std::move(fresh);
    }
  }
  if (changed) runtime.tree.dirty = 1;
  return changed;
}

std::vector<std::string> fields_holding_focus(const NodeList& nodes) {
  std::vector<std::string> paths;
  for (const RetainedNode& node : nodes)
    if (holds_focus(node)) paths.push_back(node.path);
  return paths;
}

void claim_field_focus(WindowRuntimeCore& runtime, std::optional<std::string> handoff) {
  std::optional<ModelAccess> models;
  if (runtime.hub.app_state) {
    models.emplace(runtime);
    dismiss_vanished_claims(runtime, *models);
  }
  const NodeList& nodes = runtime.tree.nodes;
  const std::optional<std::string>& focused = runtime.focus.focused_path;
  const std::vector<std::string>& before = runtime.focus.fields_focused_at_commit_start;
  // A model that lost its field while holding focus does not take focus
  // back from a field that holds it now.
  const bool focus_held = focus_on_holding_field(runtime);
  // Only a new request counts: a flag kept set does not take focus back.
  const auto new_claim = [&](const std::string& path, const EditBinding& binding) {
    if (path == focused || std::find(before.begin(), before.end(), path) != before.end())
      return false;
    if (!models) return true;
    const EditModel* model = (*models)(binding);
    if (contains(runtime.focus.field_models_at_commit_start, model)) return false;
    return !focus_held || !is_dismissed(runtime, *model);
  };
  // The first shown field holding focus in node order, else the detached
  // one with the smallest path (the map's order).
  const auto field_holding_focus = [&](bool only_new) -> std::optional<std::string> {
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      if (!holds_focus(nodes[i]) || !node_visible_for_focus(nodes, i)) continue;
      if (!only_new || new_claim(nodes[i].path, *nodes[i].edit_binding)) return nodes[i].path;
    }
    for (const auto& [path, binding] : runtime.focus.detached_text_fields) {
      if (!binding->accessor || !binding->snapshot.focused) continue;
      if (!only_new || new_claim(path, *binding)) return path;
    }
    return std::nullopt;
  };
  // Focus stays on an element that is still shown and can hold it: a
  // focusable element or a field holding focus, or a detached field that
  // holds it. An element that became hidden or stopped taking focus lets
  // it go, and focus never moves on to a neighbour.
  const auto keeps_focus = [&](const std::string& path) {
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].taken || nodes[i].path != path || !node_visible_for_focus(nodes, i)) continue;
      if (node_is_focusable(nodes[i]) || holds_focus(nodes[i])) return true;
    }
    const EditBinding* detached = detached_text_field(runtime, path);
    return detached && detached->snapshot.focused;
  };
  std::optional<std::string> target;
  if (auto claim = field_holding_focus(true)) {
    target = std::move(claim);
  } else if (handoff) {
    target = std::move(handoff);
  } else if (focused && keeps_focus(*focused)) {
    target = focused;
  } else if (focused) {
    target = field_holding_focus(false);
  }
  focus_element(runtime, target ? std::optional<std::string_view>(*target) : std::nullopt);
}

void drop_shown_dismissed_claims(WindowRuntimeCore& runtime) {
  if (!runtime.hub.app_state) return;
  ModelAccess models(runtime);
  // A dismissed model shown again is an ordinary field once more; one that
  // is gone claims nothing.
  std::erase_if(runtime.focus.dismissed_focus_claims, [&](const std::weak_ptr<const void>& model) {
    return model.expired() || model_shown(runtime, models, model);
  });
}

}  // namespace oskel
