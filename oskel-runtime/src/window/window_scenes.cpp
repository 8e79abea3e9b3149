/*
 * Builds the message for an unknown scene: wanted "c" with names "a" and "b" gives "no scene c;
 * scenes: a, b".
 */
#include "oskel-runtime/window_scenes.h"

namespace oskel {

std::string missing_scene_message(const std::vector<std::string_view>& names,
                                  std::string_view wanted) {
  std::string message = "no scene ";
  message += wanted;
  message += "; scenes: ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) message += ", ";
    message += names[i];
  }
  return message;
}

}  // namespace oskel
