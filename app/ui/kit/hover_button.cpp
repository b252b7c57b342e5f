/*
 * Buttons that repaint as the pointer comes and goes. Enter and leave events write one bool
 * property, a notifier on that property schedules the repaint, and the paint methods read the flag
 * back to choose the picture or the opacity. Since the look depends on the property and not on the
 * event, an owner that changes its bound flag itself changes the look too.
 */
#include "kit/hover_button.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/fonts.h"
#include "kit/named_image.h"

namespace pontabo::ui {

// ownHover_ is declared ahead of hover_, so it already exists when the fallback binding takes its
// address.
HoverButton::HoverButton(const QSize& size, QBindable<bool> hover, QWidget* parent)
    : QAbstractButton(parent), hover_(hover.isValid() ? hover : QBindable<bool>(&ownHover_)) {
  setFixedSize(size);
  setAttribute(Qt::WA_Hover);
  hoverWatch_ = hover_.addNotifier([this] { update(); });
}

void HoverButton::setOpacities(qreal hovered, qreal normal) {
  hoveredOpacity_ = hovered;
  normalOpacity_ = normal;
  update();
}

void HoverButton::enterEvent(QEnterEvent* event) {
  hover_.setValue(true);
  QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
  hover_.setValue(false);
  QAbstractButton::leaveEvent(event);
}

HoverImageButton::HoverImageButton(const QString& image, const QString& hoverImage,
                                   const QSize& size, const QString& accessibleName,
                                   QBindable<bool> hover, QWidget* parent)
    : HoverButton(size, hover, parent), image_(image), hoverImage_(hoverImage) {
  setAccessibleName(accessibleName);
}

void HoverImageButton::setImages(const QString& image, const QString& hoverImage) {
  image_ = image;
  hoverImage_ = hoverImage;
  update();
}

void HoverImageButton::setKeepAspect(bool keep) {
  keepAspect_ = keep;
  update();
}

void HoverImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(currentOpacity());
  drawNamedImage(painter, shownImage(), QRectF(rect()), keepAspect_);
}

HoverFillButton::HoverFillButton(const QString& text, const QColor& fill, const QSize& size,
                                 qreal radius, QBindable<bool> hover, QWidget* parent)
    : HoverButton(size, hover, parent), fill_(fill), radius_(radius),
      textColor_(defaultTextColor()) {
  setText(text);
  setFont(systemFont(15));
  setOpacities(1.0, 0.7);
}

void HoverFillButton::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void HoverFillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.setOpacity(currentOpacity());
  painter.fillPath(shape, fill_);
  // The fill alone fades: with the default pair it is drawn at 0.7 at rest, while the label is
  // painted at full painter opacity in both states.
  painter.setOpacity(1.0);
  painter.setPen(textColor_);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace pontabo::ui
