/*
 * Zeroes a string's buffer, spare capacity included, before emptying it.
 */
#include "oskel/wipe.h"

namespace oskel {

void wipe_string(std::string& text) {
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.capacity(); ++i) bytes[i] = 0;
  text.clear();
  text.shrink_to_fit();
}

}  // namespace oskel
