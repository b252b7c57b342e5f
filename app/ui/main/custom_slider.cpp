/*
 * Draws the thumb from the owner's scroll offset and writes the offset back during a drag. A press
 * on the thumb arms the drag, moves past the threshold set Rposition, whose notifier repaints, and
 * the release saves the end position in lastPosi for the next drag.
 */
#include "main/custom_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace pontabo::ui {

CustomSlider::CustomSlider(QBindable<double> position, double height, const QColor& back,
                           const QColor& thumb, double maximum, double starting,
                           QBindable<double> origin, double offsetRatio, QWidget* parent)
    : QWidget(parent), Rposition(position), sliderHeight(height), backColor(back),
      sliderColor(thumb), maxValue(maximum), startingOff(starting), lastPosi(origin),
      ratio(offsetRatio) {
  setObjectName(QStringLiteral("CustomSlider"));
  setMinimumWidth(kTrackWidth);
  positionWatch_ = Rposition.addNotifier([this] { update(); });
}

void CustomSlider::setParameters(double height, double maximum, double starting,
                                 double offsetRatio) {
  sliderHeight = height;
  maxValue = maximum;
  startingOff = starting;
  ratio = offsetRatio;
  update();
}

// The offset and the thumb run in opposite directions: with ratio 4, an Rposition of -100 puts the
// thumb 25 points below the centre. The ratio must not be 0.
QRectF CustomSlider::thumbRect() const {
  const double t = -Rposition.value() / ratio;
  QRectF thumb(0, 0, kThumbWidth, sliderHeight);
  thumb.moveCenter(QPointF(width() / 2.0, height() / 2.0 + t));
  return thumb;
}

void CustomSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF((width() - kTrackWidth) / 2.0, 0, kTrackWidth, height()), backColor);
  QPainterPath thumb;
  thumb.addRoundedRect(thumbRect(), kThumbRadius, kThumbRadius);
  painter.fillPath(thumb, sliderColor);
}

void CustomSlider::mousePressEvent(QMouseEvent* event) {
  // An ignored press goes on to the parent widget.
  if (event->button() != Qt::LeftButton || !thumbRect().contains(event->position())) {
    event->ignore();
    return;
  }
  pressed_ = true;
  dragging_ = false;
  pressAt_ = event->position();
}

void CustomSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF moved = event->position() - pressAt_;
  // The threshold counts only until the drag has begun; after that, small moves and moves back to
  // the start are followed too.
  if (!dragging_ && qSqrt(QPointF::dotProduct(moved, moved)) < kMinimumDragDistance) return;
  dragging_ = true;
  // lastPosi is the negated shift of the last drag, so subtracting it continues from there. With
  // ratio 4 and lastPosi -25, moving 10 down gives t = 35 and Rposition = -140; the release then
  // stores -35.
  double t = moved.y() - lastPosi.value();
  if (t <= startingOff / ratio) t = startingOff / ratio;
  if (t > maxValue / ratio) t = maxValue / ratio;
  Rposition.setValue(-ratio * t);
}

void CustomSlider::mouseReleaseEvent(QMouseEvent*) {
  // A click without a drag leaves lastPosi as it was.
  if (dragging_) lastPosi.setValue(Rposition.value() / ratio);
  pressed_ = false;
  dragging_ = false;
}

}  // namespace pontabo::ui
