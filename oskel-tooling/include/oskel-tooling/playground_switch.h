#pragma once
// When the playground shows another entry (or the same one afresh, or hides
// itself), nothing of the pointer's work on the old one may carry over: a
// held press ends as a cancel its handler hears, hover and held elements are
// forgotten, and the old entry's exit animations are cut, so they never
// play inside the new one.

namespace oskel {

struct WindowRuntimeCore;

void playground_entry_switched(WindowRuntimeCore& runtime);

}  // namespace oskel
