#include "oskel-app/key_record.h"

namespace oskel {

input::KeyEvent key_event_record(kiv::window::KeyEvent& event) {
  input::KeyEvent record;
  if (event.text) {
    record.text.emplace(std::move(*event.text));  // wipes the event's buffer
    event.text.reset();
  }
  return record;
}

}  // namespace oskel
