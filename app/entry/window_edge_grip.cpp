/*
 * Surrounds a window with eight child widgets that start a system resize when pressed. around()
 * creates them as children of the window but does not place them; layOut() gives them their bands
 * and has to run again whenever the window's size changes. Each grip keeps its edges for the
 * direction of the resize.
 */
#include "window_edge_grip.h"

#include <QMouseEvent>
#include <QWindow>

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
  if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge)) {
    return Qt::SizeFDiagCursor;
  }
  if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge)) {
    return Qt::SizeBDiagCursor;
  }
  return (edges & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// Corners take 5 by 5 squares and the edges fill the space between them. For 900 by 620 the top
// edge gets (5, 0, 890, 5) and the bottom right corner (895, 615, 5, 5).
QRect bandFor(Qt::Edges edges, QSize size) {
  const int t = WindowEdgeGrip::kThickness;
  const int x = (edges & Qt::LeftEdge) ? 0 : (edges & Qt::RightEdge) ? size.width() - t : t;
  const int y = (edges & Qt::TopEdge) ? 0 : (edges & Qt::BottomEdge) ? size.height() - t : t;
  const int w = (edges & (Qt::LeftEdge | Qt::RightEdge)) ? t : size.width() - 2 * t;
  const int h = (edges & (Qt::TopEdge | Qt::BottomEdge)) ? t : size.height() - 2 * t;
  return {x, y, w, h};
}

}  // namespace

WindowEdgeGrip::WindowEdgeGrip(Qt::Edges edges, QWidget* window) : QWidget(window), edges_(edges) {
  setCursor(cursorFor(edges));
}

QList<QWidget*> WindowEdgeGrip::around(QWidget* window) {
  const Qt::Edges all[] = {Qt::TopEdge,
                           Qt::BottomEdge,
                           Qt::LeftEdge,
                           Qt::RightEdge,
                           Qt::TopEdge | Qt::LeftEdge,
                           Qt::TopEdge | Qt::RightEdge,
                           Qt::BottomEdge | Qt::LeftEdge,
                           Qt::BottomEdge | Qt::RightEdge};
  QList<QWidget*> grips;
  for (Qt::Edges edges : all) grips.append(new WindowEdgeGrip(edges, window));
  return grips;
}

void WindowEdgeGrip::layOut(const QList<QWidget*>& grips, QSize size) {
  for (QWidget* grip : grips) {
    // The cast is unchecked: the list must hold only grips, as around() returns it.
    grip->setGeometry(bandFor(static_cast<WindowEdgeGrip*>(grip)->edges_, size));
  }
}

void WindowEdgeGrip::mousePressEvent(QMouseEvent* event) {
  QWindow* handle = window()->windowHandle();
  // The handle is null until the native window exists.
  if (event->button() == Qt::LeftButton && handle != nullptr && !window()->isMaximized()) {
    handle->startSystemResize(edges_);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}
