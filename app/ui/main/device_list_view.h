#pragma once

// The "DEVICES" button of the title bar and its pop-over: the headsets the
// engine knows, each with a switch that bans it or admits it again.
//
// The device list (AddView's deviceArray) only grows: each press of "DEVICES"
// prints the engine's guid list, then appends, in the engine's order, every
// headset whose name text
// ("<name> IP:<address>") no entry has yet (names compared canonically);
// existing entries are never changed or removed by a refresh, so a headset back
// from a new address gets a second row with the same guid. Only a row's switch
// changes an entry: it bans (or admits) the headset through the bridge and
// replaces the entry by a new one with the switched state.
//
// Found by objectName: "DevicesButton", "DeviceListView", "DeviceRow",
// "DeviceSwitch", "NoDevicesText".

#include <QHash>
#include <QList>
#include <QProperty>
#include <QSize>
#include <QWidget>
#include <memory>

#include "device_model.h"

namespace pontabo::ui {

class HoverButton;
class HoverImageButton;
class PopOverPresenter;
class deviceListRow;

using DeviceModelPtr = std::shared_ptr<DeviceModel>;
using DeviceList = QList<DeviceModelPtr>;

// The refresh of a "DEVICES" press: the printed guid list, then the new
// headsets appended.
void refreshDeviceList(QBindable<DeviceList> deviceArray);
// The pop-over's content size for n entries: 190 by 60 when empty, else 310 by
// 40 n + 20.
QSize devicePopOverSize(qsizetype n);

class DevicesPopOverButton final : public QWidget {
  Q_OBJECT
 public:
  DevicesPopOverButton(bool showingPopupA, bool isHovering, QBindable<DeviceList> deviceArray,
                       QWidget* parent = nullptr);
  ~DevicesPopOverButton() override;

  QProperty<bool> showingPopupA;
  QProperty<bool> isHovering;
  QBindable<DeviceList> deviceArray;

  // The press: refresh, then open the pop-over when closed or close it when
  // open.
  void press();
  HoverButton* button() const { return button_; }
  PopOverPresenter* popOver() const { return popOver_; }

 private:
  HoverButton* button_;
  PopOverPresenter* popOver_;
};

class DeviceListView final : public QWidget {
  Q_OBJECT
 public:
  explicit DeviceListView(QBindable<DeviceList> deviceArray, QWidget* parent = nullptr);

  QBindable<DeviceList> deviceArray;

  static constexpr int kRowHeight = 40;

 private:
  void showEntries();

  QWidget* empty_ = nullptr;
  QHash<const DeviceModel*, deviceListRow*> rows_;
  QPropertyNotifier listWatch_;
};

class deviceListRow final : public QWidget {
  Q_OBJECT
 public:
  deviceListRow(DeviceModelPtr deviceModel, QBindable<DeviceList> deviceArray,
                QWidget* parent = nullptr);

  const DeviceModelPtr deviceModel;
  QBindable<DeviceList> deviceArray;

  // The switch's action.
  void toggle();
  HoverImageButton* switchButton() const { return switch_; }

 private:
  HoverImageButton* switch_;
};

}  // namespace pontabo::ui
