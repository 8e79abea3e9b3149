#pragma once
// A window's trace channels as members of a JSON line: the channels declared
// (again, after a new kind or label), sampled with a new value and ended
// since the previous line. The motion trace and the scene record both write
// them; each keeps its own channel table.

#include <string>

#include "oskel-motion/trace.h"

namespace oskel {

struct ChannelMemberKeys {
  const char* declared;
  const char* samples;
  const char* ended;
};

// Appends each non-empty list as a comma, the key and the list in brackets.
void write_trace_channels(MotionTrace& channels, std::string& line, const ChannelMemberKeys& keys);

}  // namespace oskel
