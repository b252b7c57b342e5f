#pragma once

// TitleView: the title bar, the top band of the window (kTitleBandHeight high
// under the strip of the hidden title bar, its background "0b121f" reaching up
// into the strip). From left to right: AddView (ADD and DEVICES), the title
// "Pontabo", SettingsView (help and gear). The two sides share the free width
// equally, so the title stays in the middle of the window as long as neither
// side's content is wider than its share. The row reaches 25 points above the
// band, into the strip.
//
// The widget covers the strip and the band together; ContentView places it at
// the top.

#include <QProperty>
#include <QString>
#include <QWidget>

#include "main/device_list_view.h"
#include "video_list_model.h"

class QLabel;

namespace pontabo::ui {

class ADDPopOverView;
class SettingsView;

class AddView final : public QWidget {
  Q_OBJECT
 public:
  AddView(QBindable<VideoList> modelArray, QBindable<int> tabButtonIndex,
          QBindable<bool> isWebAlertPresented, QBindable<QString> URLStr, QBindable<bool> sameName,
          const DeviceList& deviceArray, QWidget* parent = nullptr);

  QBindable<VideoList> modelArray;
  QBindable<int> tabButtonIndex;
  QBindable<bool> isWebAlertPresented;
  QBindable<QString> URLStr;
  QBindable<bool> sameName;
  QProperty<DeviceList> deviceArray;

  static constexpr int kSpacing = 23;
  static constexpr int kLeadingPadding = 10;
  static constexpr int kTopPadding = 10;

  ADDPopOverView* addPopOver() const { return add_; }
  DevicesPopOverButton* devicesButton() const { return devices_; }

 private:
  ADDPopOverView* add_;
  DevicesPopOverButton* devices_;
};

class TitleView final : public QWidget {
  Q_OBJECT
 public:
  TitleView(QBindable<VideoList> modelArray, QBindable<int> tabButtonIndex,
            QBindable<bool> isWebAlertPresented, QBindable<QString> URLStr,
            QBindable<bool> sameName, QWidget* parent = nullptr);

  QBindable<VideoList> modelArray;
  QBindable<int> tabButtonIndex;
  QBindable<bool> isWebAlertPresented;
  QBindable<QString> URLStr;
  QBindable<bool> sameName;

  // How far the row reaches above the band.
  static constexpr int kRowRaise = 25;
  static constexpr int kSpacing = 8;

  AddView* addView() const { return add_; }
  QLabel* title() const { return title_; }
  SettingsView* settingsView() const { return settings_; }

 private:
  AddView* add_;
  QLabel* title_;
  SettingsView* settings_;
};

}  // namespace pontabo::ui
