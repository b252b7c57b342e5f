#include "kit/focus_mark.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace pontabo::ui {

namespace {

constexpr qreal kAreaInset = 2;

QColor accentBlue() { return QColor(0x22, 0x73, 0xFB); }

}  // namespace

FocusMark::FocusMark(QWidget* item, QWidget* area) : QGraphicsEffect(item), item_(item),
                                                     area_(area) {
  setObjectName(QStringLiteral("FocusMark"));
}

QRectF FocusMark::ring() const {
  const qreal half = kWidth / 2;
  const qreal inset = kAreaInset + half;
  const QRectF around = QRectF(item_->rect()).adjusted(-kGap - half, -kGap - half, kGap + half,
                                                       kGap + half);
  const QRectF area = QRectF(QRect(item_->mapFrom(area_, QPoint(0, 0)), area_->size()))
                          .adjusted(inset, inset, -inset, -inset);
  if (area.contains(around)) return around;
  // An item as wide (or high) as the body: the ring inside its edges, clear of its neighbours.
  return QRectF(item_->rect()).adjusted(inset, inset, -inset, -inset).intersected(area);
}

QRectF FocusMark::boundingRectFor(const QRectF& rect) const {
  const qreal reach = kGap + kWidth;
  return rect.adjusted(-reach, -reach, reach, reach);
}

void FocusMark::draw(QPainter* painter) {
  // The item through a picture of it: drawing it straight onto the painter leaves the
  // painter clipped to the item, and most of the ring lies outside it.
  QPoint offset;
  const QPixmap item = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  painter->drawPixmap(offset, item);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(accentBlue(), kWidth));
  painter->setBrush(Qt::NoBrush);
  painter->drawRoundedRect(ring(), kRadius, kRadius);
  painter->restore();
}

}  // namespace pontabo::ui
