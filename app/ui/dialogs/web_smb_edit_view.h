#pragma once

// WebSMBEditView: the Modify Server dialog, the content of a server row's edit sheet. It
// shows the record's settings each time it is shown; Modify checks the fields, closes the
// sheet, writes the record in place, tells the engine the new settings under the record's
// engine id, moves the record to the end of the visible list and stores that whole list as
// the server list.
//
// The row builds one each time its edit flag rises, in a sheet of the type's
// modifySheetSize (server_types.h):
//
//   const ServerType& type = serverTypeOfRecord(record->type);
//   SheetPresenter sheet{this, &showEditView, type.modifySheetSize, [=, this] {
//     return new WebSMBEditView(type.protocolCode, record, modelArray, type.prefix, type.title,
//                               &showEditView, false, {}, QStringLiteral("UTF-8"), false,
//                               false, false);
//   }};

#include <QProperty>
#include <QString>
#include <QWidget>

#include "dialogs/server_form.h"
#include "video_list_model.h"

namespace pontabo::ui {

class WebSMBEditView final : public QWidget {
  Q_OBJECT
 public:
  WebSMBEditView(int iProtocolType, VideoListModelPtr model, QBindable<VideoList> modelArr,
                 const QString& prefix, const QString& title, QBindable<bool> isWebAlertPresented,
                 bool showToast, const QString& toastMessage, const QString& coding,
                 bool showList, bool cancelHover, bool OKHover, QWidget* parent = nullptr);

  const int iProtocolType;
  const VideoListModelPtr model;  // the very record the list holds
  QBindable<VideoList> modelArr;
  QProperty<QString> prefix;
  QProperty<QString> title;
  QBindable<bool> isWebAlertPresented;
  QProperty<bool> isTicking{false};
  QProperty<QString> serverName;
  QProperty<QString> serverAddress;
  QProperty<QString> domain;
  QProperty<QString> port;
  QProperty<bool> showToast;
  QProperty<QString> toastMessage;
  QProperty<QString> coding;
  QProperty<bool> showList;
  QProperty<bool> cancelHover;
  QProperty<bool> OKHover;

  void toggleDefaultPort();
  // The form takes the record's name, address, port, encoding and domain.
  void loadFieldsFromModel();
  // The Modify button's action.
  void modifyServer();

 signals:
  // The record's settings were changed.
  void recordChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fail(const char* messageKey);

  PortRow portRow_;
};

}  // namespace pontabo::ui
