#pragma once
// Text flights a view asks for by key. A source request (the frame's
// `text_flights`) snapshots the lines of the named text that show now,
// before the commit that moves it, and starts the flight at once; a landing
// request (`aux_requests`), answered after the commit, records where the
// named text sits and gives the waiting flight with the same flight words
// its target. A flight no landing takes by the end of the next frame is
// dropped.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Before the commit: takes the source requests. A masked, empty or hidden
// text (scrolled or clipped away) starts nothing; only lines that show are
// taken.
void capture_text_flights(WindowRuntimeCore& runtime, WindowRequests& requests);

// After the commit: takes the landing requests.
void land_text_flights(WindowRuntimeCore& runtime, WindowRequests& requests);

}  // namespace oskel
