#pragma once

// LocalDropTarget: lets a widget of the window take files and folders dragged
// in from the desktop while the Local tab is selected. Drops whose data carries
// local file URLs (text/uri-list) are taken; any other drop, and every drop on
// the URL or Media Server tab, is refused and changes nothing.
//
// Each dropped URL is then handled by itself, later on the main thread and in
// the order of the drop (as each item's load completes): a folder goes to the
// front of the list, a video or subtitle file to its end, anything else is
// ignored. The two kinds differ as follows:
//   List      a URL whose name is listed already raises `sameName` and adds
//   nothing; an item
//             that is no local file is reported on standard output;
//             `isTargeted` follows the drag while it is over the widget.
//   HelpPage  no same-name check (the list is empty there) and failures are
//   dropped silently.

#include <QBindable>
#include <QObject>
#include <QUrl>

#include "video_list_model.h"

class QWidget;

namespace pontabo::ui {

class LocalDropTarget final : public QObject {
  Q_OBJECT
 public:
  enum class Kind { List, HelpPage };

  // Attaches to `target` (also the QObject parent). `sameName` and `isTargeted`
  // are used only by the List kind.
  LocalDropTarget(QWidget* target, Kind kind, QBindable<int> currentPageIndex,
                  QBindable<VideoList> modelArray, QBindable<bool> sameName = {},
                  QBindable<bool> isTargeted = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool takesDropsNow() const;
  void setTargeted(bool targeted);
  // One item's completion, on the main thread.
  void complete(const QUrl& url);

  Kind kind_;
  QBindable<int> currentPageIndex_;
  QBindable<VideoList> modelArray_;
  QBindable<bool> sameName_;
  QBindable<bool> isTargeted_;
};

}  // namespace pontabo::ui
