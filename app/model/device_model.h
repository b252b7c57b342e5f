#pragma once

// DeviceModel: one headset in the device list. View state only; never stored.

#include <QObject>
#include <QString>

class DeviceModel : public QObject {
  Q_OBJECT

 public:
  DeviceModel(QString deviceName, QString guid, bool isON, bool isDisconn,
              QObject* parent = nullptr);

  QString deviceName;  // the headset's name, " IP:" and its address
  QString guid;
  bool isON;       // true while admitted, false while banned
  bool isDisconn;  // true when the engine reports the session gone
};
