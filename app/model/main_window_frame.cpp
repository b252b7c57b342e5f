/*
 * Keeps the first window in a QPointer, which turns null by itself when the widget is destroyed.
 */
#include "main_window_frame.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& firstWindow() {
  static QPointer<QWidget> window;
  return window;
}

}  // namespace

QWidget* applicationFirstWindow() { return firstWindow().data(); }

void claimApplicationFirstWindow(QWidget* window) {
  if (firstWindow().isNull()) firstWindow() = window;
}
