#pragma once

// An opt-in hook for the start-up benchmark: with PONTABO_REPORT_FIRST_PAINT set in the
// environment, the line "first paint <ns>" is printed once the window has been painted and
// handed to the window system for the first time, <ns> being CLOCK_MONOTONIC in nanoseconds.
// Without the variable nothing is watched.

class QWidget;

void reportFirstPaint(QWidget* window);
