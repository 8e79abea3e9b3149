#include "input/focus/edit_retention.h"

#include <algorithm>
#include <map>

#include "oskel-runtime/window_runtime.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"
#include "oskel/state_access.h"

namespace oskel {

bool same_record(const std::weak_ptr<EditHistory>& a, const std::shared_ptr<EditHistory>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

namespace {

bool bound_field(const RetainedNode& node) {
  return !node.taken && node.edit_binding && node.edit_binding->accessor;
}

}  // namespace

bool retained_history_orphaned(std::span<const FieldHistory> fields, const SavedEditModels& saved,
                               const std::weak_ptr<EditHistory>& history) {
  const std::shared_ptr<EditHistory> record = history.lock();
  if (!record) return false;
  for (const FieldHistory& field : fields) {
    if (field.history == record) return false;
  }
  for (const auto& [path, state] : saved) {
    if (state.model.history == record) return false;
  }
  return true;
}

bool saved_edit_state_idle(const std::optional<std::string>& keep, const EditIdleContext& context,
                           std::string_view path, const std::shared_ptr<EditHistory>& history) {
  if (keep && *keep == path) return false;
  for (const FieldHistory& field : context.fields) {
    if (!field.in_use) continue;
    if (field.path == path || (history && field.history == history)) return false;
  }
  if (!context.retained_consulted) return true;
  return std::none_of(context.retained.begin(), context.retained.end(),
                      [&](const std::weak_ptr<EditHistory>& handle) {
                        return history && same_record(handle, history);
                      });
}

namespace {

// Reaches the models of bound fields in the window's state; none without one.
struct FieldAccess {
  WindowRequests scratch;
  HandlerContext cx{&scratch};
  StateAccess access;
  explicit FieldAccess(WindowRuntimeCore& runtime)
      : access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx} {}
};

// The model's flag is set from its field only once the commit that shows
// the field is applied, so a tree not applied yet is read from what its
// elements ask, as the flag will be.
bool keeps_history(const EditBinding& binding, const EditModel& model) {
  return binding.keep_history && !binding.snapshot.secure && !model.secure;
}

bool has_steps(const std::shared_ptr<EditHistory>& history) {
  return history && (!history->undo.empty() || !history->redo.empty());
}

// An undo step whose text after is the model's own is known only by the
// model's change; the saved copy outlives that model, so it gets the text.
std::shared_ptr<EditHistory> settled_history(const FieldHistory& field, const std::string& text) {
  const std::shared_ptr<EditHistory>& history = field.history;
  if (!history || history->undo.empty() || history->undo.back().after.text) return history;
  const EditSnapshot& after = history->undo.back().after;
  // Typed after the view was built: the steps do not end at the text saved.
  if (!after.change || after.change != field.last_change || after.text_size != text.size())
    return nullptr;
  auto settled = std::make_shared<EditHistory>(*history);
  settled->undo.back().after.text = std::make_shared<const std::string>(text);
  return settled;
}

bool shown_at(std::span<const FieldHistory> fields, std::string_view path) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const FieldHistory& f) { return f.path == path; });
}

}  // namespace

namespace {

std::vector<FieldHistory> fields_of(WindowRuntimeCore& runtime, const NodeList& nodes,
                                    uint32_t count) {
  std::vector<FieldHistory> fields;
  if (!runtime.hub.app_state) return fields;
  FieldAccess reach(runtime);
  for (uint32_t i = 0; i < count; ++i) {
    const RetainedNode& node = nodes[i];
    if (!bound_field(node)) continue;
    const EditModel& model = node.edit_binding->accessor(reach.access);
    fields.push_back({node.path, model.history, model.in_use == 1,
                      keeps_history(*node.edit_binding, model), node.edit_binding,
                      model.last_change, i});
  }
  return fields;
}

}  // namespace

std::vector<FieldHistory> field_histories(WindowRuntimeCore& runtime) {
  return fields_of(runtime, runtime.tree.nodes,
                   std::min<uint32_t>(runtime.tree.live_node_count,
                                      static_cast<uint32_t>(runtime.tree.nodes.size())));
}

std::vector<FieldHistory> field_histories(WindowRuntimeCore& runtime, const NodeList& nodes) {
  return fields_of(runtime, nodes, static_cast<uint32_t>(nodes.size()));
}

std::vector<FieldHistory> carried_field_histories(WindowRuntimeCore& runtime) {
  std::map<std::string_view, const std::shared_ptr<const EditBinding>*> by_path;
  for (const auto& [field_path, binding] : runtime.scroll.carried_edits)
    if (binding && binding->accessor) by_path.emplace(field_path, &binding);
  std::vector<FieldHistory> fields;
  if (by_path.empty() || !runtime.hub.app_state) return fields;
  FieldAccess reach(runtime);
  for (const auto& [path, binding] : by_path) {
    const EditModel& model = (*binding)->accessor(reach.access);
    fields.push_back({std::string(path), model.history, model.in_use == 1,
                      keeps_history(**binding, model), *binding, model.last_change});
  }
  return fields;
}

void keep_edit_histories(WindowRuntimeCore& runtime, std::span<const FieldHistory> before,
                         std::span<const FieldHistory> after, const NodeList& built) {
  std::vector<std::weak_ptr<EditHistory>>& retained = runtime.focus.retained_histories;
  std::optional<std::vector<FieldHistory>> carried;
  const auto is_carried = [&](const std::shared_ptr<EditHistory>& history) {
    if (!carried) carried = carried_field_histories(runtime);
    return std::any_of(carried->begin(), carried->end(),
                       [&](const FieldHistory& f) { return f.history == history; });
  };
  for (const FieldHistory& gone : before) {
    if (!gone.keep_history || !gone.history) continue;
    const bool shown = std::any_of(after.begin(), after.end(), [&](const FieldHistory& f) {
      return f.history == gone.history;
    });
    if (shown || std::any_of(built.begin(), built.end(),
                             [&](const RetainedNode& n) { return n.path == gone.path; }))
      continue;
    const bool held = std::any_of(retained.begin(), retained.end(),
                                  [&](const auto& h) { return same_record(h, gone.history); });
    if (!held && !is_carried(gone.history)) retained.emplace_back(gone.history);
  }
}

std::optional<SavedEditModel> saved_field_state(const FieldHistory& field) {
  if (!field.binding) return std::nullopt;
  const EditStateSnapshot& shown = field.binding->snapshot;
  if (shown.secure || (!shown.focused && !has_steps(field.history))) return std::nullopt;
  SavedEditModel saved;
  static_cast<EditContent&>(saved.model) = shown;
  // Unfinished input-method text belongs to the moment it was typed.
  saved.model.composition.reset();
  saved.model.rich = shown.rich;
  saved.model.history = settled_history(field, shown.text);
  // Which text it was: a model the view keeps goes on naming this change,
  // one made afresh from the same text names another.
  saved.model.last_change = field.last_change;
  return saved;
}

bool restore_saved_state(EditModel& model, const SavedEditModel& saved) {
  const EditModel& from = saved.model;
  // An empty text says nothing about which text it was: two empty fields
  // are not the same field's.
  if (model.secure || model.composition || from.text.empty() || model.text != from.text)
    return false;
  if (has_steps(model.history) || (model.history && model.history == from.history) ||
      model.last_change == from.last_change)
    return false;
  // A view that chose a selection for the fresh model (all of a name to
  // rename, say) keeps it.
  if (model.anchor != model.text.size() || model.caret != model.text.size()) return false;
  model.history = from.history;
  edit_set_selection(model, from.anchor, from.caret);
  return true;
}

void retain_edit_state(WindowRuntimeCore& runtime, std::span<const FieldHistory> before) {
  FocusState& focus = runtime.focus;
  if (before.empty() && focus.retained_histories.empty() && focus.saved_edit_models.empty()) return;
  std::vector<FieldHistory> now = field_histories(runtime);
  // A field shown again over a fresh model of the text it left with takes
  // back its state; the view shows it from the next build.
  if (!focus.saved_edit_models.empty() && !now.empty()) {
    FieldAccess reach(runtime);
    for (FieldHistory& field : now) {
      if (shown_at(before, field.path)) continue;
      const auto saved = focus.saved_edit_models.find(field.path);
      if (saved == focus.saved_edit_models.end()) continue;
      EditModel& model = field.binding->accessor(reach.access);
      if ((model.history && model.history == saved->second.model.history) ||
          model.last_change == saved->second.model.last_change) {
        // The view kept the model itself: nothing to give back.
        focus.saved_edit_models.erase(saved);
        continue;
      }
      if (!restore_saved_state(model, saved->second)) continue;
      field.history = model.history;
      focus.saved_edit_models.erase(saved);
      if (focus.saved_edit_keep == field.path) focus.saved_edit_keep.reset();
      runtime.tree.dirty = 1;
      runtime.frame.needs_frame = true;
    }
  }
  // A field still shown under its path or sharing the history keeps it;
  // one that left the tree left its history to the retained list before
  // the tree was applied. One that held the keyboard or has undo steps is
  // saved by its path, the one that held the keyboard kept above the
  // others; the saved model then holds the history instead of the list.
  for (const FieldHistory& gone : before) {
    const bool shown = std::any_of(now.begin(), now.end(), [&](const FieldHistory& f) {
      return f.path == gone.path || (gone.history && f.history == gone.history);
    });
    if (shown) continue;
    if (std::optional<SavedEditModel> saved = saved_field_state(gone)) {
      const bool focused = gone.binding->snapshot.focused;
      const bool steps = has_steps(saved->model.history);
      // A field that only held the keyboard leaves nothing to undo: it does
      // not put out what another text left under the same path (a note
      // opened and left in the one editor of every note)...
      if (const auto held = focus.saved_edit_models.find(gone.path);
          held != focus.saved_edit_models.end() && !steps &&
          has_steps(held->second.model.history) && held->second.model.text != saved->model.text)
        continue;
      focus.saved_edit_models.insert_or_assign(gone.path, std::move(*saved));
      // ...nor take the keep mark from a state with something to undo.
      const auto kept = focus.saved_edit_keep ? focus.saved_edit_models.find(*focus.saved_edit_keep)
                                              : focus.saved_edit_models.end();
      const bool kept_steps =
          kept != focus.saved_edit_models.end() && has_steps(kept->second.model.history);
      if ((focused && (steps || !kept_steps)) || kept == focus.saved_edit_models.end())
        focus.saved_edit_keep = gone.path;
    }
  }
  std::erase_if(focus.retained_histories, [&](const std::weak_ptr<EditHistory>& h) {
    return !retained_history_orphaned(now, focus.saved_edit_models, h);
  });
  const EditIdleContext context{now, focus.retained_histories,
                                focus.retained_histories_consulted == 1};
  // The map is ordered by path bytes: the first idle state is the one with
  // the smallest path.
  for (auto it = focus.saved_edit_models.begin(); it != focus.saved_edit_models.end(); ++it) {
    if (it->second.model.in_use != 1) continue;
    if (!saved_edit_state_idle(focus.saved_edit_keep, context, it->first, it->second.model.history))
      continue;
    focus.saved_edit_models.erase(it);
    break;
  }
}

}  // namespace oskel
