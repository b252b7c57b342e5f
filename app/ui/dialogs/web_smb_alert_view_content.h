#pragma once

// WebSMBAlertViewContent: the Add Server dialog, the content of the Add Server sheet. The
// form for one server type (title and prefix from the opener); Add checks the fields,
// closes the sheet, registers the server with the engine, appends its record to the visible
// list and stores that whole list as the server list. A failed check shows its message as
// the dialog's toast and leaves everything as typed.
//
// The opener (the window content) builds one each time its flag rises, in a sheet of
// addServerSheetSize(title) (server_types.h):
//
//   SheetPresenter sheet{this, &isWebAlertPresented, addServerSheetSize(title), [this] {
//     return new WebSMBAlertViewContent(QStringLiteral("UTF-8"), &state.modelArray, prefix,
//                                       title, &isWebAlertPresented, false, {}, false, false,
//                                       false);
//   }};

#include <QProperty>
#include <QString>
#include <QWidget>

#include "dialogs/server_form.h"
#include "video_list_model.h"

namespace pontabo::ui {

class HoverFillButton;

class WebSMBAlertViewContent final : public QWidget {
  Q_OBJECT
 public:
  WebSMBAlertViewContent(const QString& coding, QBindable<VideoList> modelArray,
                         const QString& prefix, const QString& title,
                         QBindable<bool> isWebAlertPresented, bool showToast,
                         const QString& toastMessage, bool showList, bool cancelHover,
                         bool OKHover, QWidget* parent = nullptr);

  QProperty<QString> serverName;
  QProperty<QString> serverAddress;
  QProperty<QString> domain;
  QProperty<QString> coding;
  QBindable<VideoList> modelArray;
  QProperty<QString> prefix;
  QProperty<QString> title;
  QBindable<bool> isWebAlertPresented;
  QProperty<bool> isTicking{true};
  QProperty<QString> port;
  QProperty<bool> showToast;
  QProperty<QString> toastMessage;
  QProperty<bool> showList;
  QProperty<bool> cancelHover;
  QProperty<bool> OKHover;

  // Turning the tick on puts back the type's default port and locks the field; turning it
  // off only unlocks the field.
  void toggleDefaultPort();
  // An empty port becomes the type's default (each time the dialog is shown).
  void fillDefaultPortIfEmpty();
  // The Add button's action.
  void addServer();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fail(const char* messageKey);

  PortRow portRow_;
};

}  // namespace pontabo::ui
