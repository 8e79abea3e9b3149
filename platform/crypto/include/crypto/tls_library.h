#pragma once
// The TLS library's start, for everything in the program that calls it.

namespace kiv::crypto {

// Starts the library once, without the clean-up it would run when the
// process exits: a detached worker (a summary still looking up its
// credentials when the window closes, a transfer still running) may use it
// while the process ends, and a library torn down under it crashes the
// exit. The system takes the memory back. Call before anything else starts
// the library: the first start decides.
void start_tls_library();

}  // namespace kiv::crypto
