#include "oskel/element_records.h"

namespace oskel {

const ElementExtras& default_extras() {
  static const ElementExtras extras;
  return extras;
}

const ElementProps& default_props() {
  static const ElementProps props;
  return props;
}

const ElementCallbacks& default_callbacks() {
  static const ElementCallbacks callbacks;
  return callbacks;
}

// The copy constructors already follow the clone rules: texts and tables are
// copied, shared handles gain a reference (atomically where thread-shared).
ElementText clone_element_text(const ElementText& text) {
  return text;
}
ElementExtras clone_element_extras(const ElementExtras& extras) {
  return extras;
}
ElementProps clone_element_props(const ElementProps& props) {
  return props;
}
ElementCallbacks clone_element_callbacks(const ElementCallbacks& callbacks) {
  return callbacks;
}

}  // namespace oskel
