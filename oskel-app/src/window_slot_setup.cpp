#include "oskel-app/window_spec.h"

namespace oskel {

void set_opened_on_demand(WindowSlot& slot) {
  slot.spec.show_at_start = false;
  slot.spec.activate_on_start = false;
  slot.spec.hide_on_close = true;
  slot.spec.close_needs_shown = true;
  slot.named_options_only = true;
  slot.options.visible = false;
}

void set_floating_over_others(WindowSlot& slot, kiv::window::WindowType type) {
  slot.options.undecorated = true;
  slot.options.always_on_top = true;
  slot.options.type = type;
}

}  // namespace oskel
