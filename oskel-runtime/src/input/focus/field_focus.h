#pragma once
// Text fields and keyboard focus in step: a field's edit model says whether
// it holds focus. Focusing writes that flag into every bound model, and a
// model whose flag the application newly set asks for focus at the next
// commit.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Brings a field's model in line with its element: a secure element makes
// the model secure, a reveal the element sets is taken over, and the focus
// flag becomes `focused`; a model that is not focused keeps no composition
// (it is wiped). True when anything changed.
bool apply_edit_element_flags(const EditBinding& binding, EditModel& model, bool focused);

// Sets the focused flag of every bound model: on for the field at `path`,
// off for the others (a field losing focus loses its composition, wiped).
// True when some model changed; the view is then built again.
bool write_field_focus(WindowRuntimeCore& runtime, const std::optional<std::string>& path);

// The paths of the fields in `nodes` whose model held focus when built.
std::vector<std::string> fields_holding_focus(const NodeList& nodes);

// The models of the fields of the installed tree that hold focus.
std::vector<const EditModel*> models_holding_focus(WindowRuntimeCore& runtime);

// The binding of the focused text field: the focused node's, else the
// detached field of the focused key (a field whose row is not shown keeps
// taking text). None without focus or field.
std::shared_ptr<const EditBinding> focused_text_binding(const WindowRuntimeCore& runtime);

// The focused text field that edits a model: `focused_text_binding` when it
// has an accessor. None otherwise.
std::shared_ptr<const EditBinding> focused_field_binding(const WindowRuntimeCore& runtime);

// The detached field at `path`; none when a node has the path again (the
// node is then the field) or no field is detached there.
const EditBinding* detached_text_field(const WindowRuntimeCore& runtime, std::string_view path);

// The commit's step: the fields the virtual lists carry for rows they leave
// unrealised become the window's detached fields.
void collect_detached_text_fields(WindowRuntimeCore& runtime);

// After a commit: a model whose field left while holding focus becomes a
// dismissed claim; a field whose model newly asks for focus takes it, else
// focus goes to `handoff` (a gone element's successor) when there is one,
// and focus on an element that is gone or hidden moves to a field holding
// focus or clears; then every field's flag is written against the new tree.
void claim_field_focus(WindowRuntimeCore& runtime, std::optional<std::string> handoff);

// The commit's last focus step: a dismissed claim ends when its model is
// gone or a field shows it again.
void drop_shown_dismissed_claims(WindowRuntimeCore& runtime);

}  // namespace oskel
