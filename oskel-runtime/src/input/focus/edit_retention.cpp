#include "input/focus/edit_retention.h"

#include <algorithm>

#include "oskel-runtime/window_runtime.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"
#include "oskel/state_access.h"

namespace oskel {

namespace {

// Handles are compared by the record they refer to, never by content.
bool same_record(const std::weak_ptr<EditHistory>& a, const std::shared_ptr<EditHistory>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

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

std::vector<FieldHistory> field_histories(WindowRuntimeCore& runtime) {
  std::vector<FieldHistory> fields;
  if (!runtime.hub.app_state) return fields;
  WindowRequests scratch;
  HandlerContext cx{&scratch};
  const StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  const uint32_t live = std::min<uint32_t>(runtime.tree.live_node_count,
                                           static_cast<uint32_t>(runtime.tree.nodes.size()));
  for (uint32_t i = 0; i < live; ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!bound_field(node)) continue;
    fields.push_back({node.path, node.edit_binding->accessor(access).history, true});
  }
  return fields;
}

void retain_edit_state(WindowRuntimeCore& runtime, std::span<const FieldHistory> before) {
  FocusState& focus = runtime.focus;
  if (before.empty() && focus.retained_histories.empty() && focus.saved_edit_models.empty()) return;
  const std::vector<FieldHistory> now = field_histories(runtime);
  // A field that left the tree leaves its history to whoever shows it
  // again; a field still shown under its path or sharing the history keeps it.
  for (const FieldHistory& gone : before) {
    if (!gone.history) continue;
    const bool shown = std::any_of(now.begin(), now.end(), [&](const FieldHistory& f) {
      return f.path == gone.path || f.history == gone.history;
    });
    const bool held = std::any_of(
        focus.retained_histories.begin(), focus.retained_histories.end(),
        [&](const std::weak_ptr<EditHistory>& h) { return same_record(h, gone.history); });
    if (!shown && !held) focus.retained_histories.emplace_back(gone.history);
  }
  std::erase_if(focus.retained_histories, [&](const std::weak_ptr<EditHistory>& h) {
    return !retained_history_orphaned(now, focus.saved_edit_models, h);
  });
  const EditIdleContext context{now, focus.retained_histories,
                                focus.retained_histories_consulted == 1};
  // The map is ordered by path bytes: the first idle state is the one with
  // the smallest path.
  for (auto it = focus.saved_edit_models.begin(); it != focus.saved_edit_models.end(); ++it) {
    if (it->second.in_use != 1) continue;
    if (!saved_edit_state_idle(focus.saved_edit_keep, context, it->first, it->second.model.history))
      continue;
    focus.saved_edit_models.erase(it);
    break;
  }
}

}  // namespace oskel
