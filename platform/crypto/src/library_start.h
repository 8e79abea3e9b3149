#pragma once
// The TLS library's start, shared by everything here that calls it.

namespace kiv::crypto::detail {

// Starts the library once, without the clean-up it would run when the
// process exits: a detached worker (a summary still looking up its
// credentials when the window closes) may hash while the process ends, and
// a library torn down under it crashes the exit. The system takes the
// memory back.
void start_library();

}  // namespace kiv::crypto::detail
