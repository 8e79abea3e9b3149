/*
 * Decides whether the platform's input method may take text and reports the text area along with
 * it. The area goes out with each call, while the permission is sent when it differs from the
 * cached one or a resend was asked for. A focused field that is secure turns it off.
 */
#include "oskel-runtime/input_method.h"

#include "input/focus/field_focus.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

bool focused_field_secure(WindowRuntimeCore& runtime) {
  const std::shared_ptr<const EditBinding> binding = focused_field_binding(runtime);
  if (!binding) return false;
  if (binding->snapshot.secure) return true;
  // The accessor may run with a request record, but this is just a question, so what it asks for
  // is thrown away.
  WindowRequests scratch;
  HandlerContext cx{&scratch};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  return binding->accessor(access).secure;
}

}  // namespace

InputMethodUpdate sync_input_method(WindowRuntimeCore& runtime, bool window_focused,
                                    InputMethodCache& cache) {
  KeyState& k = runtime.keys;
  const bool secure = window_focused && focused_field_secure(runtime);
  cache.secure = secure;
  const bool hook_takes_text = k.input_method_hook && !focused_field_binding(runtime);
  const bool allowed =
      window_focused && (k.text_input_area.has_value() || hook_takes_text) && !secure;
  InputMethodUpdate update;
  if (k.input_method_resend || allowed != cache.allowed) {
    update.allowed = {false, allowed};
    cache.allowed = allowed;
  }
  // Cleared after it was read, so one request leads to one resend.
  k.input_method_resend = false;
  update.area = k.text_input_area;
  return update;
}

}  // namespace oskel
