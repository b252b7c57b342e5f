#pragma once

// SettingAlertView: the lower 360 by 170 of the settings sheet. The Device ID row and the
// password row, each viewing or editing (the two independent of each other); the allow-delete
// cell, the launch-at-login cell, and the no-password warning as a sheet of 330 by 160 over
// the view while showingSubAlert is true.
//
// Every state starts from what is stored when the view is built: the device name (else the
// host name), the password and whether headsets may delete as the shared model keeps them
// (DeletionSettings: the box is unticked while deleting is off for the run), whether the
// login item is registered. A row's tick hands its value to the engine first, then stores
// it; its cross shows the stored value again and sends nothing. No action waits for the
// credential store. Every change of passWord after the start runs the password filter
// (password_filter.h).
//
// Children by objectName: the rows "DeviceIDRow" and "PasswordRow" (see SettingEditRow), the
// fields "DeviceNameField" and "SecureInputView", the cells "selectSettingCell1" and
// "selectSettingCell2".

#include <QProperty>
#include <QString>
#include <QWidget>
#include <memory>

class DeletionSettings;

namespace pontabo::ui {

class SheetPresenter;

class SettingAlertView final : public QWidget {
  Q_OBJECT
 public:
  explicit SettingAlertView(QWidget* parent = nullptr);
  ~SettingAlertView() override;

 private:
  DeletionSettings& deletion_;

 public:
  QProperty<QString> deviceID;
  QProperty<QString> passWord;
  QProperty<bool> isIDEditing{false};
  QProperty<bool> isPWEditing{false};
  QProperty<bool> showingSubAlert{false};
  QProperty<bool> isTicking;
  QProperty<bool> editID{false};
  QProperty<bool> editPa{false};
  QProperty<bool> editIDRight{false};
  QProperty<bool> editIDCross{false};
  QProperty<bool> editPaRight{false};
  QProperty<bool> editPaCross{false};

  // The open warning (objectName "Sheet"), or nullptr.
  QWidget* warningSheet() const;

 private:
  void commitDeviceID();
  void revertDeviceID();
  void commitPassword();
  void revertPassword();
  void filterPassword();

  QPropertyNotifier passwordFilter_;
  bool startingPassword_ = false;  // the stored password arriving: not filtered
  SheetPresenter* warning_ = nullptr;
};

}  // namespace pontabo::ui
