#pragma once
// Secret text never lingers in freed memory.

#include <string>

namespace oskel {

// Overwrites the whole allocated storage of the string with zeros (not only
// its length: a shorter text may have left older bytes behind), then empties it.
void wipe_string(std::string& text);

}  // namespace oskel
