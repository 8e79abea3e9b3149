#pragma once
// Hide stamps: every time a shown window is hidden it takes the next value
// of one counter shared by the whole process (on-screen hosts and the
// tooling's virtual windows alike), so that the window hidden last can be
// told from the others when the program is reopened.

#include <cstdint>

namespace oskel {

// The next stamp; the first one is 1. Safe from any thread.
std::uint64_t next_hide_stamp();

}  // namespace oskel
