#pragma once
// Paint reads: after the paint, an element with a paint-read listener hears
// where it painted once its painted rectangle moved by more than half a
// point, but not while it or an ancestor is still moving. The flag of the
// record is true when only the layout's height changed (or nothing did).

namespace oskel {

struct WindowRuntimeCore;

// True when a record was queued.
bool queue_paint_reads(WindowRuntimeCore& runtime, bool settled);

// Live rectangles: an element that asks for its painted rectangle gets it
// in its signal, and the signal's readers hear when it changed. A rectangle
// with a component that is not a number is not written; infinities become
// the largest finite floats. True when a signal took a new rectangle.
bool publish_live_rects(WindowRuntimeCore& runtime);

}  // namespace oskel
