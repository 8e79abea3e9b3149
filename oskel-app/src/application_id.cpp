#include "oskel-app/application_id.h"

#include <mutex>

namespace oskel {

namespace {

struct Cell {
  std::mutex mutex;
  std::optional<std::string> id;
};

Cell& cell() {
  static Cell instance;
  return instance;
}

}  // namespace

bool set_application_id(std::string id) {
  std::lock_guard lock(cell().mutex);
  if (cell().id) return false;
  cell().id = std::move(id);
  return true;
}

std::optional<std::string> application_id() {
  std::lock_guard lock(cell().mutex);
  return cell().id;
}

}  // namespace oskel
