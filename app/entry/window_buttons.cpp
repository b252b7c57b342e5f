/*
 * Draws three round title-bar buttons and connects them to their window. WindowButtons creates one
 * WindowButton per kind in a row and passes pointer enter and leave on to all of them, so their
 * symbols appear together. Each button takes its colours from lookOf() when it paints, and turns
 * grey when its window is inactive and no symbol is shown. An event filter on the window asks for
 * a repaint when activation changes, since the buttons look that state up only while painting.
 */
#include "window_buttons.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace {

struct Look {
  QColor fill;
  QColor ring;
  QColor symbol;
  // An untranslated literal with static lifetime; the constructor uses it both as the translation
  // key and in the object name.
  const char* name;
};

Look lookOf(WindowButton::Kind kind) {
  switch (kind) {
    case WindowButton::Kind::Close:
      return {QColor(0xFF, 0x5F, 0x57), QColor(0xE2, 0x46, 0x3F), QColor(0x4D, 0x00, 0x00),
              QT_TRANSLATE_NOOP("Localizable", "Close")};
    case WindowButton::Kind::Minimize:
      return {QColor(0xFE, 0xBC, 0x2E), QColor(0xE1, 0xA1, 0x16), QColor(0x99, 0x57, 0x00),
              QT_TRANSLATE_NOOP("Localizable", "Minimize")};
    case WindowButton::Kind::Zoom:
      break;
  }
  return {QColor(0x28, 0xC8, 0x40), QColor(0x12, 0xAC, 0x28), QColor(0x00, 0x65, 0x00),
          QT_TRANSLATE_NOOP("Localizable", "Zoom")};
}

const QColor kInactiveFill(0x4E, 0x4E, 0x50);
const QColor kInactiveRing(0x44, 0x44, 0x46);

}  // namespace

WindowButton::WindowButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  const char* name = lookOf(kind).name;
  setObjectName(QStringLiteral("WindowButton") + QLatin1String(name));
  setText(QCoreApplication::translate("Localizable", name));
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kDiameter, kDiameter);
}

void WindowButton::setShowsSymbol(bool shows) {
  if (showsSymbol_ == shows) return;
  showsSymbol_ = shows;
  update();
}

void WindowButton::paintEvent(QPaintEvent*) {
  const Look look = lookOf(kind_);
  // Active also while one of its pop-overs (a transient window of its own) has the focus.
  const QWindow* shown = window()->windowHandle();
  const bool coloured = showsSymbol_ || window()->isActiveWindow() || (shown && shown->isActive());
  QColor fill = coloured ? look.fill : kInactiveFill;
  // Pressing darkens the grey fill as well; 125 divides the brightness by 1.25.
  if (isDown()) fill = fill.darker(125);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is 0.5 wide and straddles the outline, so an inset of 0.25 keeps the ring within the
  // 12 by 12 widget; the centre stays at (6, 6).
  const QRectF circle = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
  painter.setPen(QPen(coloured ? look.ring : kInactiveRing, 0.5));
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  if (!showsSymbol_) return;

  const QPointF c = circle.center();
  painter.setPen(QPen(look.symbol, 1.1, Qt::SolidLine, Qt::RoundCap));
  switch (kind_) {
    case Kind::Close:
      painter.drawLine(c + QPointF(-2.6, -2.6), c + QPointF(2.6, 2.6));
      painter.drawLine(c + QPointF(-2.6, 2.6), c + QPointF(2.6, -2.6));
      break;
    case Kind::Minimize:
      painter.drawLine(c + QPointF(-3.2, 0), c + QPointF(3.2, 0));
      break;
    case Kind::Zoom:
      painter.drawLine(c + QPointF(-3.2, 0), c + QPointF(3.2, 0));
      painter.drawLine(c + QPointF(0, -3.2), c + QPointF(0, 3.2));
      break;
  }
}

void toggleZoom(QWidget* window) {
  if (window->isMaximized()) {
    window->showNormal();
  } else {
    window->showMaximized();
  }
}

WindowButtons::WindowButtons(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("WindowButtons"));
  // The connections below index buttons_ by this order: 0 closes, 1 minimises, 2 zooms.
  const WindowButton::Kind kinds[] = {WindowButton::Kind::Close, WindowButton::Kind::Minimize,
                                      WindowButton::Kind::Zoom};
  int x = 0;
  for (WindowButton::Kind kind : kinds) {
    auto* button = new WindowButton(kind, this);
    button->move(x, 0);
    x += WindowButton::kDiameter + kSpacing;
    buttons_.append(button);
  }
  // After three steps of 12 + 8, x is 60; dropping the last gap gives a width of 52.
  setFixedSize(x - kSpacing, WindowButton::kDiameter);
  window->installEventFilter(this);
  connect(buttons_[0], &QAbstractButton::clicked, window, &QWidget::close);
  connect(buttons_[1], &QAbstractButton::clicked, window, &QWidget::showMinimized);
  connect(buttons_[2], &QAbstractButton::clicked, window, [window] { toggleZoom(window); });
}

void WindowButtons::showSymbols(bool shows) {
  for (WindowButton* button : buttons_) button->setShowsSymbol(shows);
}

void WindowButtons::enterEvent(QEnterEvent* event) {
  showSymbols(true);
  QWidget::enterEvent(event);
}

void WindowButtons::leaveEvent(QEvent* event) {
  showSymbols(false);
  QWidget::leaveEvent(event);
}

// The window's activation changes the buttons' colours.
bool WindowButtons::eventFilter(QObject* watched, QEvent* event) {
  // Updating the group also repaints the buttons lying on it. The event is only observed here and
  // still reaches the window.
  if (event->type() == QEvent::ActivationChange) update();
  return QWidget::eventFilter(watched, event);
}
