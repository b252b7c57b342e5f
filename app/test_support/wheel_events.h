#pragma once

// Wheel events sent to a widget's window as the platform sends them, at the window's centre:
// they reach the application's event filters at the window first and then the widget under
// the pointer. Positive amounts are the gesture towards the user, which moves the desktop's
// lists towards their end.

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace pontabo::test {

inline void sendWheel(QWidget* window, QPoint pixelDelta, QPoint angleDelta) {
  const QPointF at(window->width() / 2.0, window->height() / 2.0);
  QWheelEvent event(at, window->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// A mouse wheel, which reports no pixels: `notches` of 120 angle units each (a high-resolution
// wheel also reports parts of a notch).
inline void rollNotches(QWidget* window, double notches) {
  sendWheel(window, {}, QPoint(0, -int(std::lround(notches * 120))));
}

// A touchpad, which reports the pixels to move beside an angle.
inline void swipePixels(QWidget* window, int pixels) {
  sendWheel(window, QPoint(0, -pixels), QPoint(0, -pixels));
}

}  // namespace pontabo::test
