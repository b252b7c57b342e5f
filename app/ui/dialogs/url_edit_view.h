#pragma once

// URLEditView: the Edit URL dialog of a URL row. It starts with the record's URL; Modify runs
// the checks of ADD URL (so an unchanged URL is "Resource already exists"), closes the sheet,
// renames the record to the URL without its line breaks, tells the engine the new URL of
// every stored record with the record's engine id and stores the URL list so changed.
// recordChanged() follows the commit, for the row to show the record's new name.
//
// The row builds one each time its edit flag rises, in a sheet of 360 by 360:
//
//   SheetPresenter sheet{this, &showEditView, kURLSheetSize, [=, this] {
//     auto* edit = new URLEditView(record, &showEditView, false, record->address, false,
//                                  false, false);
//     connect(edit, &URLEditView::recordChanged, this, [this] { update(); });
//     return edit;
//   }};

#include <QProperty>
#include <QString>
#include <QWidget>

#include "video_list_model.h"

namespace pontabo::ui {

class URLEditView final : public QWidget {
  Q_OBJECT
 public:
  URLEditView(VideoListModelPtr model, QBindable<bool> showingEdit, bool showToast,
              const QString& urlStr, bool isFalseUrl, bool cancelHover, bool OKHover,
              QWidget* parent = nullptr);

  const VideoListModelPtr model;  // the very record the list holds
  QBindable<bool> showingEdit;
  QProperty<bool> showToast;
  QProperty<QString> urlStr;
  QProperty<bool> isFalseUrl;
  QProperty<bool> cancelHover;
  QProperty<bool> OKHover;

  // The Modify button's action: the checks, then modifyURL().
  void modify();
  void modifyURL();

 signals:
  // The record's name and address were changed.
  void recordChanged();

 private:
  QProperty<QString> toastText_;
};

}  // namespace pontabo::ui
