#include "oskel-runtime/input_method.h"

#include "oskel-runtime/key_dispatch.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

bool focused_field_secure(WindowRuntimeCore& runtime) {
  const auto field = focused_text_field(runtime);
  if (!field) return false;
  const std::shared_ptr<const EditBinding> binding = runtime.tree.nodes[*field].edit_binding;
  if (binding->snapshot.secure) return true;
  WindowRequests scratch;
  HandlerContext cx{&scratch};
  StateAccess access{runtime.hub.app_state, {}, {}, &cx};
  return binding->accessor(access).secure;
}

}  // namespace

InputMethodUpdate sync_input_method(WindowRuntimeCore& runtime, bool window_focused,
                                    InputMethodCache& cache) {
  KeyState& k = runtime.keys;
  const bool secure = window_focused && focused_field_secure(runtime);
  cache.secure = secure;
  const bool hook_takes_text = k.input_method_hook && !focused_text_field(runtime);
  const bool allowed =
      window_focused && (k.text_input_area.has_value() || hook_takes_text) && !secure;
  InputMethodUpdate update;
  if (k.input_method_resend || allowed != cache.allowed) {
    update.allowed = {false, allowed};
    cache.allowed = allowed;
  }
  k.input_method_resend = false;
  update.area = k.text_input_area;
  return update;
}

}  // namespace oskel
