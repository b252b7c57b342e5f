/*
 * Builds the lower half of the settings sheet and ties its rows and cells to the properties that
 * hold the view's state. The rows' fields work on deviceID and passWord; a row's tick runs the
 * matching commit function, and its cross the matching revert function, which reads the kept value
 * again. The password and the delete permission belong to the shared deletion_ object, whose
 * signals can still change passWord and isTicking while the view is open.
 */
#include "dialogs/setting_alert_view.h"

#include <QVBoxLayout>

#include "CppWrapper.h"
#include "dialogs/device_name_field.h"
#include "dialogs/password_filter.h"
#include "dialogs/secure_input_view.h"
#include "dialogs/select_setting_cells.h"
#include "dialogs/setting_edit_row.h"
#include "dialogs/setting_style.h"
#include "kit/localized.h"
#include "kit/sheet.h"
#include "kit/spacer.h"
#include "login_item.h"
#include "pre_view_model.h"
#include "storage_manager.h"

namespace pontabo::ui {

// deletion_ is declared ahead of passWord and isTicking in the class, so it is already bound when
// their initialisers read from it. Moving it below them would break that.
SettingAlertView::SettingAlertView(QWidget* parent)
    : QWidget(parent), deletion_(PreViewModel::shared().deletion()),
      deviceID(StorageManager().deviceID()), passWord(deletion_.storedPassword()),
      isTicking(deletion_.deletingAllowed()) {
  setObjectName(QStringLiteral("SettingAlertView"));
  paintSheetBackground(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* idRow = new SettingEditRow(
      localized("Device ID:"),
      new DeviceNameField(&deviceID, &isIDEditing, localized("Name this mac. ")), &isIDEditing,
      {&editID, &editIDRight, &editIDCross}, [this] { commitDeviceID(); },
      [this] { revertDeviceID(); });
  idRow->setObjectName(QStringLiteral("DeviceIDRow"));
  column->addWidget(idRow);
  addSpacer(*column, 5);
  auto* passwordRow = new SettingEditRow(
      localized("Password:"),
      new SecureInputView(&passWord, true, &isPWEditing, localized("Letters/digits, 20max")),
      &isPWEditing, {&editPa, &editPaRight, &editPaCross}, [this] { commitPassword(); },
      [this] { revertPassword(); });
  passwordRow->setObjectName(QStringLiteral("PasswordRow"));
  column->addWidget(passwordRow);
  addSpacer(*column, 14);
  column->addWidget(settingSeparator(), 0, Qt::AlignHCenter);
  addSpacer(*column, 13);
  column->addWidget(new selectSettingCell1(&showingSubAlert, &isTicking, &passWord));
  addSpacer(*column, 10);
  column->addWidget(new selectSettingCell2(LoginItem::mainAppService().isRegistered()));
  addSpacer(*column, 20);

  // From here on every change runs the filter; the value read from the store does not.
  passwordFilter_ = passWord.addNotifier([this] { filterPassword(); });
  // Opened before the start-up read was answered: the field takes the stored password when
  // it comes, unless the row is being edited by then.
  if (!deletion_.passwordRead()) {
    connect(&deletion_, &DeletionSettings::passwordReadFinished, this, [this] {
      // An answer that arrives during editing is dropped here, so it cannot overwrite what is
      // being typed; the cross still fetches it, since revertPassword asks deletion_ again.
      if (isPWEditing.value()) return;
      // The notifier runs inside the assignment, so the flag has to be up only around it. The
      // stored password is then shown exactly as stored, even where the filter would change it.
      startingPassword_ = true;
      passWord = deletion_.storedPassword();
      startingPassword_ = false;
    });
  }
  // The box shows whether headsets may delete in this run.
  connect(&deletion_, &DeletionSettings::deletingAllowedChanged, this,
          [this] { isTicking = deletion_.deletingAllowed(); });
  warning_ = new SheetPresenter(this, &showingSubAlert, subAlertViewContent::kSize, [this] {
    return new subAlertViewContent(&showingSubAlert, &isTicking);
  });
}

SettingAlertView::~SettingAlertView() = default;

QWidget* SettingAlertView::warningSheet() const { return warning_->sheet(); }

void SettingAlertView::commitDeviceID() {
  // Lowering the flag first returns the row to viewing mode through its own notifier, before the
  // engine is called.
  isIDEditing = false;
  CppWrapper().SetSelfName(deviceID.value());
  StorageManager storage;
  storage.userDefaults.setValue(StorageKey::kDeviceID, deviceID.value());
  storage.userDefaults.sync();
}

void SettingAlertView::revertDeviceID() {
  isIDEditing = false;
  // Read from the store at this moment, so after an earlier commit the field goes back to that
  // name and not to the one the sheet opened with.
  deviceID = StorageManager().deviceID();
}

void SettingAlertView::commitPassword() {
  isPWEditing = false;
  deletion_.commitPassword(passWord.value());
}

void SettingAlertView::revertPassword() {
  isPWEditing = false;
  // startingPassword_ is false here, so unlike the start-up answer this assignment does pass
  // through filterPassword.
  passWord = deletion_.storedPassword();
}

void SettingAlertView::filterPassword() {
  if (startingPassword_) return;
  const QString kept = filteredPassword(passWord.value());
  // Text the filter leaves alone is not assigned again.
  if (kept != passWord.value()) passWord = kept;
}

}  // namespace pontabo::ui
