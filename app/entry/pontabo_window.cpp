/*
 * Gives a frameless window its own buttons, edge grips and move area in place of the desktop's.
 * The constructor makes the controls, setContent later lays a child over the whole window and
 * raises the controls above it again, and resizeEvent refits content and grips to the new size.
 * Mouse presses that no child accepts end up here, where inMoveArea decides whether they move or
 * zoom the window.
 */
#include "pontabo_window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QWindow>

#include "window_buttons.h"
#include "window_edge_grip.h"

using MainWindowFrame::kMinimumSize;
using MainWindowFrame::kSafeAreaTopInset;
using MainWindowFrame::kTitleBandHeight;

PontaboWindow::PontaboWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("PontaboWindow"));
  setWindowTitle(QStringLiteral("Pontabo"));
  setMinimumSize(kMinimumSize);
  resize(kMinimumSize);
  claimApplicationFirstWindow(this);

  buttons_ = new WindowButtons(this);
  buttons_->move(WindowButtons::kLeadingInset, (kSafeAreaTopInset - buttons_->height()) / 2);
  edgeGrips_ = WindowEdgeGrip::around(this);

  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  quit->setContext(Qt::ApplicationShortcut);
  // Queued, so the quit runs from the event loop after the shortcut's own handling has returned.
  connect(quit, &QShortcut::activated, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void PontaboWindow::setContent(QWidget* content) {
  // Without this return, passing the current content again would delete it and then install the
  // dangling pointer.
  if (content_ == content) return;
  delete content_.data();
  content_ = content;
  if (content == nullptr) return;
  content->setParent(this);
  content->setGeometry(rect());
  // A child given to a window that is already visible stays hidden until it is shown.
  content->show();
  raiseWindowControls();
}

void PontaboWindow::bringForward() {
  // Clears just the minimised bit, so a maximised window comes back maximised.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void PontaboWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_ != nullptr) content_->setGeometry(rect());
  WindowEdgeGrip::layOut(edgeGrips_, size());
}

bool PontaboWindow::inMoveArea(const QPoint& position) const {
  return position.y() >= 0 && position.y() < kSafeAreaTopInset + kTitleBandHeight;
}

// Presses that no child took reach the window: on an empty part of the strip or the title
// band they move it.
void PontaboWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && inMoveArea(event->position().toPoint()) &&
      windowHandle() != nullptr) {
    windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void PontaboWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && inMoveArea(event->position().toPoint())) {
    toggleZoom(this);
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void PontaboWindow::raiseWindowControls() {
  buttons_->raise();
  for (QWidget* grip : edgeGrips_) grip->raise();
}
