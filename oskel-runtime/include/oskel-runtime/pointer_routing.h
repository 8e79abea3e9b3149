#pragma once
// Pointer events into pointer state and input records: presses find their
// target and take capture, releases make clicks, double presses and the
// final drag step, motion drags and arms, leaving and cancelling end what a
// press began. Nothing here calls a handler; the records wait for the next
// frame. Coordinates are window points.

#include <cstdint>
#include <optional>
#include <string>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The click count of a press on `key`: one more than the last when that
// was on the same key, at most `interval` ago and within 4 units on each
// axis; else 1. Not capped.
uint32_t press_count(ClickCounter& counter, const std::string& key, double now, float x, float y,
                     double interval);

// A press on the window's move band: the second of two close presses asks
// to toggle maximised, any other to start moving the window.
void register_background_press(BackgroundPressMemory& memory, double now, float x, float y,
                               double interval);

void pointer_press(WindowRuntimeCore& runtime, float x, float y);
void pointer_release_entry(WindowRuntimeCore& runtime, float x, float y);
void pointer_release(WindowRuntimeCore& runtime, float x, float y);
// The pointer moved to (x, y): move records, drag-out, slop, drag
// selection, click arming and hover. Without `report` (a release at the
// last known point) no drag step of an element or a text field is queued.
void handle_pointer_move(WindowRuntimeCore& runtime, float x, float y, bool report = true);
// Ends a held drag without a release; true when it queued a record.
bool finish_pending_press(WindowRuntimeCore& runtime);
// Ends a held drag without a release (Escape) and leaves its end for the
// next frame, which queues it; true when a press ended.
bool leave_pending_press(WindowRuntimeCore& runtime);
// The frame's first input step: the end a press left joins the queue.
void take_pending_press(WindowRuntimeCore& runtime);
void pointer_cancel(WindowRuntimeCore& runtime);
// Drag steps still queued for a text field are skipped when applied.
void cancel_text_drag_steps(PointerState& pointer);
void pointer_left(WindowRuntimeCore& runtime);
// Clicks start counting anew and the next scroll or gesture starts a new
// sequence; a gesture still queued keeps the count it may continue.
void restart_click_count(WindowRuntimeCore& runtime);
// Ends the pointer's interaction after a press: clicks start counting anew
// and the pointer counts as gone from the window (or goes once the held
// press ends).
void reset_click_count(WindowRuntimeCore& runtime);

// The secondary button: the press remembers its target, the release
// queues SecondaryPress for it.
void secondary_press(WindowRuntimeCore& runtime, float x, float y);
void secondary_release(WindowRuntimeCore& runtime, float x, float y);

// Any button: left and right as above; the others capture for an element
// whose canvas slots take that button and that has on_press or on_drag.
void route_button_press(WindowRuntimeCore& runtime, PointerButton button, float x, float y);
void route_button_release(WindowRuntimeCore& runtime, PointerButton button, float x, float y);

}  // namespace oskel
