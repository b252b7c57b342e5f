#pragma once

// URLAlertViewContent: the ADD URL dialog. Add checks the text (it must begin with "http" and
// must not be a stored URL already), closes the sheet, registers the URL with the engine
// without its line breaks, appends its record to the visible list and stores that whole list
// as the URL list. A failed check shows its toast and leaves the text as typed.
//
// The ADD button's owner builds one each time its flag rises, in a sheet of 360 by 360:
//
//   SheetPresenter sheet{this, &showingAlert, kURLSheetSize, [this] {
//     return new URLAlertViewContent(modelArray, &showingAlert, false, false, false, false);
//   }};

#include <QProperty>
#include <QString>
#include <QWidget>

#include "video_list_model.h"

namespace pontabo::ui {

class URLAlertViewContent final : public QWidget {
  Q_OBJECT
 public:
  URLAlertViewContent(QBindable<VideoList> modelArray, QBindable<bool> showingAlert,
                      bool cancelHover, bool OKHover, bool showToast, bool isFalseUrl,
                      QWidget* parent = nullptr);

  QBindable<VideoList> modelArray;
  QBindable<bool> showingAlert;
  QProperty<bool> cancelHover;
  QProperty<bool> OKHover;
  QProperty<QString> URLStr;
  QProperty<bool> showToast;
  QProperty<bool> isFalseUrl;

  // The Add button's action: the checks, then addURL().
  void add();
  // Registers, appends and stores the URL without its line breaks.
  void addURL();

 private:
  QProperty<QString> toastText_;
};

}  // namespace pontabo::ui
