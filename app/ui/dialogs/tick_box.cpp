/*
 * Keeps a checkable button in step with a bool property that lives elsewhere, and picks the
 * painted image from that property rather than from the button's own checked flag.
 */
#include "dialogs/tick_box.h"

#include <QPainter>

#include "kit/named_image.h"

namespace pontabo::ui {

TickBox::TickBox(QBindable<bool> ticked, const QString& accessibleName, QWidget* parent)
    : HoverButton(QSize(14, 14), {}, parent), ticked_(ticked) {
  setCheckable(true);
  setChecked(ticked_.value());
  setAccessibleName(accessibleName);
  // Keep the handle: destroying the notifier ends the subscription.
  tickedWatch_ = ticked_.addNotifier([this] {
    setChecked(ticked_.value());
    update();
  });
}

QString TickBox::shownImage() const {
  return ticked_.value() ? QStringLiteral("tick") : QStringLiteral("notick");
}

void TickBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawNamedImage(painter, shownImage(), QRectF(rect()), true);
}

}  // namespace pontabo::ui
