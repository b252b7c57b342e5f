/*
 * Filters the target widget's drag events, refuses what does not apply to the Local tab, and turns
 * an accepted drop into one queued completion per local URL. Those completions add to the shared
 * video list, which the List kind first checks for the name.
 */
#include "main/drop_target.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include "console_output.h"
#include "main/local_adding.h"
#include "resource_adding.h"

namespace pontabo::ui {

namespace {

bool carriesLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

}  // namespace

LocalDropTarget::LocalDropTarget(QWidget* target, Kind kind, QBindable<int> currentPageIndex,
                                 QBindable<VideoList> modelArray, QBindable<bool> sameName,
                                 QBindable<bool> isTargeted)
    : QObject(target),
      kind_(kind),
      currentPageIndex_(currentPageIndex),
      modelArray_(modelArray),
      sameName_(sameName),
      isTargeted_(isTargeted) {
  // Drag events reach a widget only with accepting drops switched on; the filter then sees them
  // before the widget's own handlers, and returning true keeps them from those handlers.
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

bool LocalDropTarget::takesDropsNow() const { return currentPageIndex_.value() == 0; }

void LocalDropTarget::setTargeted(bool targeted) {
  // The bindable is optional and invalid when left out.
  if (isTargeted_.isValid()) isTargeted_.setValue(targeted);
}

bool LocalDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (takesDropsNow() && carriesLocalFile(drag->mimeData())) {
        drag->acceptProposedAction();
        setTargeted(true);
      } else {
        drag->ignore();
        setTargeted(false);
      }
      return true;
    }
    case QEvent::DragLeave:
      setTargeted(false);
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      setTargeted(false);
      if (!takesDropsNow() || !carriesLocalFile(drop->mimeData())) {
        drop->ignore();
        return true;
      }
      for (const QUrl& url : drop->mimeData()->urls()) {
        if (!url.isLocalFile()) {
          if (kind_ == Kind::List) {
            printLine(QStringLiteral("Cannot load a file URL from the dropped item %1")
                          .arg(url.toString()));
          }
          continue;
        }
        // As each item's load completes: later, on the main thread, in the drop's
        // order.
        QMetaObject::invokeMethod(
            this, [this, url] { complete(url); }, Qt::QueuedConnection);
      }
      drop->acceptProposedAction();
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

void LocalDropTarget::complete(const QUrl& url) {
  // Checked at completion against the list as it then stands, not as it was at the drop.
  if (kind_ == Kind::List && nameIsListed(modelArray_.value(), lastPathComponent(url))) {
    sameName_.setValue(true);
    return;
  }
  addDroppedURL(modelArray_, url);
}

}  // namespace pontabo::ui
