#include "kit/pop_over.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pontabo::ui {

PopOver::PopOver(QWidget* anchor, QWidget* content, const QSize& contentSize,
                 const QColor& background)
    : QWidget(anchor->window(), Qt::Popup | Qt::FramelessWindowHint),
      anchor_(anchor), background_(background) {
  setObjectName(QStringLiteral("PopOver"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(contentSize.width(), contentSize.height() + kArrowHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, kArrowHeight, 0, 0);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
}

void PopOver::placeBelowAnchor() {
  const QPoint tip = anchor_->mapToGlobal(QPoint(anchor_->width() / 2, anchor_->height()));
  move(tip.x() - width() / 2, tip.y());
}

void PopOver::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, kArrowHeight, width(), height() - kArrowHeight), kCornerRadius,
                       kCornerRadius);
  const qreal centre = width() / 2.0;
  QPainterPath arrow;
  arrow.moveTo(centre - kArrowHeight, kArrowHeight + 1);
  arrow.lineTo(centre, 0);
  arrow.lineTo(centre + kArrowHeight, kArrowHeight + 1);
  arrow.closeSubpath();
  painter.fillPath(shape.united(arrow), background_);
}

void PopOver::mousePressEvent(QMouseEvent* event) {
  // A press on the anchor only closes the pop-over; delivered again to the anchor it would
  // open it once more.
  const QPoint global = event->globalPosition().toPoint();
  if (!rect().contains(event->position().toPoint()) &&
      QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global))
    setAttribute(Qt::WA_NoMouseReplay);
  QWidget::mousePressEvent(event);
}

void PopOver::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit closed();
}

PopOverPresenter::PopOverPresenter(QWidget* anchor, QBindable<bool> isPresented,
                                   const QSize& contentSize, Builder build,
                                   const QColor& background)
    : QObject(anchor), anchor_(anchor), isPresented_(isPresented), contentSize_(contentSize),
      build_(std::move(build)), background_(background) {
  watch_ = isPresented_.addNotifier([this] { isPresented_.value() ? open() : close(); });
  if (isPresented_.value()) open();
}

PopOverPresenter::~PopOverPresenter() { delete popOver_.data(); }

void PopOverPresenter::open() {
  if (popOver_) return;
  auto* popOver = new PopOver(anchor_, build_ ? build_() : nullptr, contentSize_, background_);
  connect(popOver, &PopOver::closed, this, [this] { isPresented_.setValue(false); });
  popOver_ = popOver;
  popOver->placeBelowAnchor();
  popOver->show();
}

void PopOverPresenter::close() {
  if (!popOver_) return;
  PopOver* popOver = popOver_;
  popOver_ = nullptr;
  popOver->disconnect(this);
  popOver->hide();
  popOver->deleteLater();
}

}  // namespace pontabo::ui
