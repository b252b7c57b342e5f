/*
 * Shows a frameless window with an arrow below an anchor widget while a bound flag is true. The
 * presenter's notifier turns the flag into open() and close(). The window itself only reports that
 * it was hidden, escaped or deactivated, and the presenter answers by clearing the flag, so these
 * cases end in the same close(). An event filter, on the anchor throughout and on the application
 * while the pop-over is open, closes it on presses outside and notes whether keys or the mouse
 * were used.
 */
#include "kit/pop_over.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/focus_mark.h"

namespace pontabo::ui {

namespace {

// A widget counts as within itself; null and objects that are no widgets, such as a QWindow, do
// not.
bool within(const QWidget* outer, const QObject* object) {
  if (!outer || !object || !object->isWidgetType()) return false;
  const auto* widget = static_cast<const QWidget*>(object);
  return widget == outer || outer->isAncestorOf(widget);
}

// What assistive technologies call the pop-over: its anchor's name ("ADD", "DEVICES").
QString anchorName(QWidget* anchor) {
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(anchor);
  return node ? node->text(QAccessible::Name) : QString();
}

}  // namespace

PopOver::PopOver(QWidget* anchor, QWidget* content, const QSize& contentSize,
                 const QColor& background)
    : QWidget(anchor->window(), Qt::Tool | Qt::FramelessWindowHint),
      anchor_(anchor), body_(content), background_(background) {
  setObjectName(QStringLiteral("PopOver"));
  setWindowTitle(anchorName(anchor));
  setAttribute(Qt::WA_TranslucentBackground);
  // The arrow's strip comes on top of the content's height, and the layout's top margin keeps the
  // content out of it.
  setFixedSize(contentSize.width(), contentSize.height() + kArrowHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, kArrowHeight, 0, 0);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
  connect(qApp, &QApplication::focusChanged, this, &PopOver::markFocusedItem);
}

void PopOver::placeBelowAnchor() {
  const QPoint tip = anchor_->mapToGlobal(QPoint(anchor_->width() / 2, anchor_->height()));
  // The arrow's tip is the window's top centre: a tip at x = 500 and a width of 200 put the left
  // edge at 400.
  move(tip.x() - width() / 2, tip.y());
}

void PopOver::focusFirstItem() {
  // The focus chain of a window is a ring through all its widgets.
  for (QWidget* item = nextInFocusChain(); item && item != this; item = item->nextInFocusChain()) {
    if (isAncestorOf(item) && item->isVisibleTo(this) && item->isEnabled() &&
        (item->focusPolicy() & Qt::TabFocus)) {
      item->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // With no item to focus, the window takes the focus itself, so Escape still reaches
  // keyPressEvent().
  setFocus(Qt::OtherFocusReason);
}

void PopOver::setKeyboardDriven(bool driven) {
  if (keyboardDriven_ == driven) return;
  keyboardDriven_ = driven;
  markFocusedItem();
}

void PopOver::markFocusedItem() {
  QWidget* item = keyboardDriven_ ? focusWidget() : nullptr;
  if (item == this || !isAncestorOf(item)) item = nullptr;
  if (item == marked_) return;
  // Passing null deletes the old effect, so the ring leaves one item before the next gets its own.
  // A widget holds a single graphics effect, so an item's own effect would be replaced by the
  // mark.
  if (marked_) marked_->setGraphicsEffect(nullptr);
  marked_ = item;
  if (item) item->setGraphicsEffect(new FocusMark(item, body_ ? body_ : this));
}

bool PopOver::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) emit deactivated();
  return QWidget::event(event);
}

void PopOver::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, kArrowHeight, width(), height() - kArrowHeight), kCornerRadius,
                       kCornerRadius);
  const qreal centre = width() / 2.0;
  QPainterPath arrow;
  // The arrow's base lies one pixel inside the body, so the two overlap and unite without a seam.
  arrow.moveTo(centre - kArrowHeight, kArrowHeight + 1);
  arrow.lineTo(centre, 0);
  arrow.lineTo(centre + kArrowHeight, kArrowHeight + 1);
  arrow.closeSubpath();
  painter.fillPath(shape.united(arrow), background_);
}

void PopOver::keyPressEvent(QKeyEvent* event) {
  // What the focused item leaves: buttons take Space (and Tab) themselves.
  switch (event->key()) {
    case Qt::Key_Escape:
      emit escaped();
      return;
    case Qt::Key_Down:
      focusNextPrevChild(true);
      return;
    case Qt::Key_Up:
      focusNextPrevChild(false);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Auto-repeat is ignored, so holding the key down does not click again and again.
      if (auto* button = qobject_cast<QAbstractButton*>(focusWidget());
          button && isAncestorOf(button) && !event->isAutoRepeat())
        button->click();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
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
  anchor_->installEventFilter(this);
  watch_ = isPresented_.addNotifier([this] { isPresented_.value() ? open() : close(); });
  // The notifier reports changes only, so a flag that is already true has to be acted on here.
  if (isPresented_.value()) open();
}

PopOverPresenter::~PopOverPresenter() {
  qApp->removeEventFilter(this);
  // The pop-over's parent is the anchor's window, which may outlive this presenter, so it is
  // deleted here.
  delete popOver_.data();
}

void PopOverPresenter::open() {
  if (popOver_) return;
  auto* popOver = new PopOver(anchor_, build_ ? build_() : nullptr, contentSize_, background_);
  connect(popOver, &PopOver::closed, this, [this] { isPresented_.setValue(false); });
  // Escape hands activation back to the anchor's window; a deactivation does not, since the user
  // may have moved to another window.
  connect(popOver, &PopOver::escaped, this, [this] {
    isPresented_.setValue(false);
    anchor_->window()->activateWindow();
  });
  connect(popOver, &PopOver::deactivated, this, [this] {
    // A press on the anchor can deactivate the pop-over before the press itself is delivered. By
    // then the flag is false and the anchor's click could open it again, so a press arriving
    // within the double-click interval is swallowed.
    if (anchor_->isVisible() && anchor_->rect().contains(anchor_->mapFromGlobal(QCursor::pos())))
      swallowAnchorPress_.setRemainingTime(QApplication::doubleClickInterval());
    isPresented_.setValue(false);
  });
  popOver_ = popOver;
  // Set before focusFirstItem(), so a pop-over opened by key shows the ring as soon as its first
  // item has the focus.
  popOver->setKeyboardDriven(anchorKeyed_);
  popOver->placeBelowAnchor();
  popOver->show();
  popOver->activateWindow();
  popOver->focusFirstItem();
  qApp->installEventFilter(this);
}

void PopOverPresenter::close() {
  if (!popOver_) return;
  qApp->removeEventFilter(this);
  PopOver* popOver = popOver_;
  // Cleared and disconnected before hide(), because hiding emits closed, which would otherwise
  // come back into this presenter.
  popOver_ = nullptr;
  popOver->disconnect(this);
  popOver->hide();
  // Deletion is deferred because close() can run inside the pop-over's own event handlers, by way
  // of escaped or deactivated.
  popOver->deleteLater();
  // The window's focus goes back to the anchor (at once when the window is active, else when
  // it is activated again); a click that closed the pop-over may still give it elsewhere.
  anchor_->setFocus(Qt::PopupFocusReason);
}

// True only when the press both closed the pop-over and landed on the anchor. A press elsewhere
// outside closes it too but returns false, so it still reaches its target.
bool PopOverPresenter::pressClosesIt(QWidget* target) {
  if (!popOver_ || within(popOver_, target)) return false;
  isPresented_.setValue(false);
  return within(anchor_, target);
}

bool PopOverPresenter::eventFilter(QObject* watched, QEvent* event) {
  // Both the application (while the pop-over is open) and the anchor are watched: an event on
  // the anchor may come here twice.
  const bool onAnchor = within(anchor_, watched);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (onAnchor) anchorKeyed_ = true;
      if (popOver_ && within(popOver_, watched)) popOver_->setKeyboardDriven(true);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (!watched->isWidgetType()) break;  // the window's own copy comes first
      if (onAnchor) anchorKeyed_ = false;
      if (pressClosesIt(static_cast<QWidget*>(watched)) ||
          (onAnchor && !swallowAnchorPress_.hasExpired())) {
        // A default QDeadlineTimer has already expired, so the deadline covers this one press. The
        // matching release is swallowed as well, so the anchor does not get half a click.
        swallowAnchorPress_ = QDeadlineTimer();
        swallowAnchorRelease_ = true;
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (onAnchor && swallowAnchorRelease_) {
        swallowAnchorRelease_ = false;
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace pontabo::ui
