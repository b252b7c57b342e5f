/*
 * Shows a timed message over a widget, driven by one shared flag. Raising the flag makes the
 * overlay create a bubble; the bubble's timer ends the full-opacity phase, which starts the fade
 * and a second timer; that timer lowers the same flag, and the overlay then deletes the bubble.
 * With a duration of 1.0 the flag falls about 1800 ms after it was raised.
 */
#include "main/toast_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include "kit/fonts.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

TWToastView::TWToastView(QBindable<bool> isShowFlag, QBindable<QString> message,
                         double seconds, QWidget* parent)
    : QWidget(parent), isShow(isShowFlag), info(message), duration(seconds) {
  setObjectName(QStringLiteral("TWToastView"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(systemFont(14));
  setAccessibleName(info.value());
  // A notifier reports only later changes, hence the name set above. updateGeometry makes the
  // layout ask for the new message's size.
  infoWatch_ = info.addNotifier([this] {
    setAccessibleName(info.value());
    updateGeometry();
    update();
  });
  animationWatch_ = isShowAnimation.addNotifier([this] { startFade(); });
  QTimer::singleShot(qRound(duration * 1000), this, [this] { isShowAnimation = false; });
}

// Without a start value the animation sets out from the current opacity. InQuad begins slowly:
// halfway, at 400 ms, the opacity is still 0.75.
void TWToastView::startFade() {
  auto* fade = new QPropertyAnimation(this, "bubbleOpacity", this);
  fade->setDuration(kFadeMilliseconds);
  fade->setEasingCurve(QEasingCurve::InQuad);
  fade->setEndValue(isShowAnimation ? 1.0 : 0.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  // The flag is lowered even when this bubble is gone by then (the timer is never
  // cancelled), so the step hangs on the layer the bubble is shown in when there is one.
  QObject* context = parent() ? parent() : this;
  // The lambda holds its own copy of the binding, as the member goes with the bubble.
  QTimer::singleShot(kFadeMilliseconds, context, [flag = isShow]() mutable { flag.setValue(false); });
}

void TWToastView::setBubbleOpacity(qreal opacity) {
  opacity_ = opacity;
  update();
}

QSize TWToastView::textSize() const {
  const QSize text = fontMetrics().size(0, info.value());
  return {std::max(kMinTextWidth, text.width()), std::max(kMinTextHeight, text.height())};
}

// Padding on both sides, inside the bubble and again around it: a short text gives 240 + 64 by 66
// + 64, so 304 by 130.
QSize TWToastView::sizeHint() const {
  return textSize() + QSize(4 * kStandardPadding, 4 * kStandardPadding);
}

QRect TWToastView::bubbleRect() const {
  QRect bubble(QPoint(0, 0), textSize() + QSize(2 * kStandardPadding, 2 * kStandardPadding));
  bubble.moveCenter(rect().center());
  return bubble;
}

void TWToastView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplies the fill's own alpha of 0.6: at 0.5 the bubble is drawn at 0.3, and the text fades
  // with it.
  painter.setOpacity(opacity_);
  const QRect bubble = bubbleRect();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(bubble), 14, 14);
  painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.6f));
  painter.setPen(colorFromHex(QStringLiteral("B3BFD5")));
  painter.drawText(bubble, Qt::AlignCenter, info.value());
}

ToastOverlay::ToastOverlay(QWidget* host, QBindable<bool> isShow, QBindable<QString> info,
                           double duration)
    : QWidget(host), host_(host), isShow_(isShow),
      info_(info.isValid() ? info : QBindable<QString>(&ownInfo_)), duration_(duration) {
  setObjectName(QStringLiteral("ToastOverlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setGeometry(host->rect());
  host->installEventFilter(this);
  showWatch_ = isShow_.addNotifier([this] { sync(); });
  // The flag may already be up, which the notifier would not report.
  sync();
}

ToastOverlay::ToastOverlay(QWidget* host, QBindable<bool> isShow, const QString& info,
                           double duration)
    : ToastOverlay(host, isShow, QBindable<QString>(), duration) {
  // Set after the delegated constructor has run sync(); a bubble already made there picks the text
  // up through its notifier.
  ownInfo_ = info;
}

void ToastOverlay::sync() {
  if (isShow_.value() && !bubble_) {
    bubble_ = new TWToastView(isShow_, info_, duration_, this);
    static_cast<QGridLayout*>(layout())->addWidget(bubble_, 0, 0, Qt::AlignCenter);
    raise();
    bubble_->show();
  } else if (!isShow_.value() && bubble_) {
    delete bubble_;
    bubble_ = nullptr;
  }
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) setGeometry(host_->rect());
  // A child added to the host later would otherwise be stacked above the overlay.
  if (watched == host_ && event->type() == QEvent::ChildAdded) raise();
  return false;
}

ToastOverlay* toast(QWidget* host, QBindable<bool> isShow, QBindable<QString> info,
                    double duration) {
  return new ToastOverlay(host, isShow, info, duration);
}

ToastOverlay* toast(QWidget* host, QBindable<bool> isShow, const QString& info,
                    double duration) {
  return new ToastOverlay(host, isShow, info, duration);
}

}  // namespace pontabo::ui
