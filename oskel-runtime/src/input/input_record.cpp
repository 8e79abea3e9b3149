/*
 * Stamps input records with the thread's current input time and queues them, replacing an older
 * report of the same kind and element where just the newest matters.
 */
#include "oskel-runtime/input_record.h"

#include <algorithm>

namespace oskel {

namespace {
// Kept per thread: a time set on one thread does not stamp records pushed on another.
thread_local InputTime t_current_input_time;

// The key of a record that keeps at most one pending record per element.
const std::string* merged_key(const InputPayload& payload) {
  if (const auto* r = std::get_if<input::VisibleRange>(&payload)) return &r->key;
  if (const auto* r = std::get_if<input::ElementOffsetRect>(&payload)) return &r->key;
  if (const auto* r = std::get_if<input::PaintRead>(&payload)) return &r->key;
  return nullptr;
}
}  // namespace

InputTime current_input_time() {
  return t_current_input_time;
}

void set_current_input_time(InputTime time) {
  t_current_input_time = time;
}

void push_input_record(std::vector<InputRecord>& pending, InputPayload payload) {
  if (const std::string* key = merged_key(payload)) {
    const size_t kind = payload.index();
    // A second visible range for an element removes the first and joins at the end, while a paint
    // read of that element stays. `key` points into the payload, so this must precede the move
    // below.
    std::erase_if(pending, [&](const InputRecord& r) {
      if (r.payload.index() != kind) return false;
      const std::string* other = merged_key(r.payload);
      return other && *other == *key;
    });
  }
  pending.push_back(InputRecord{std::move(payload), current_input_time()});
}

}  // namespace oskel
