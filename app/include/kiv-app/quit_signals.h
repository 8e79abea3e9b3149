#pragma once
// SIGTERM, SIGINT and SIGHUP quit the way the quit action does, so the
// pending edit is saved first. The handler only writes a byte into a pipe;
// a thread of its own turns the byte into a quit posted to the main window.
// SIGPIPE is ignored: a write to a closed connection fails instead.

#include <memory>

#include "oskel-app/window_spec.h"

namespace kiv::app {

// Installs the handlers once per process; later calls do nothing. A second
// signal of the same kind ends the program the default way, for a quit
// that hangs.
void install_quit_signals(std::shared_ptr<oskel::WindowAppHandle> app);

}  // namespace kiv::app
