/*
 * Reports for whatever runtime it is given that no list needs rows, without reading its state.
 */
#include "oskel-runtime/virtual_list.h"

#include "oskel-runtime/window_runtime.h"

namespace oskel {

bool virtual_lists_need_rows(const WindowRuntimeCore&) {
  return false;
}

}  // namespace oskel
