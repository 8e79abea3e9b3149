#pragma once
// Sending every byte over a connected socket whose send timeout
// (SO_SNDTIMEO) bounds how long a stalled peer may hold the sender. Unlike
// write_all, which waits as long as a full pipe takes, a send that times out
// gives up. A peer that is gone raises no SIGPIPE.

#include <string_view>

namespace kiv {

// True when every byte went out; false when the peer closed, the send timed
// out or failed otherwise. Retries after signals.
bool send_all(int fd, std::string_view bytes);

}  // namespace kiv
