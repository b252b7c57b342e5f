/*
 * Keeps the engine's delete permission in step with the password and the stored flag. start()
 * turns deleting off and requests the password; a successful read, a commit or the allow-delete
 * box then ends the hold through sendDeletable(). Until then heldOff_ makes deletingAllowed()
 * false whatever the flag says.
 */
#include "deletion_settings.h"

#include "CppWrapper.h"
#include "console_output.h"
#include "storage_manager.h"

DeletionSettings::DeletionSettings(QObject* parent) : QObject(parent) {}

void DeletionSettings::start() {
  CppWrapper().SetDeletable(false);
  StorageManager().readPassword(
      this, [this](const std::optional<QString>& password) { passwordAnswered(password); });
}

void DeletionSettings::passwordAnswered(const std::optional<QString>& password) {
  read_ = true;
  stored_ = password;
  // A password committed meanwhile is the engine's already.
  if (password && !committed_) CppWrapper().SetPassword(*password);
  // Already false if the user committed a password or set the flag before the answer came; that
  // choice then stands.
  if (heldOff_) {
    if (password) {
      sendDeletable(StorageManager().allowDelete());
    } else {
      // The engine would announce no password and let any headset delete.
      printLine(QStringLiteral(
          "The password could not be read from the credential store: deleting is off for this "
          "run."));
    }
  }
  emit passwordReadFinished();
}

bool DeletionSettings::deletingAllowed() const {
  return !heldOff_ && StorageManager().allowDelete();
}

void DeletionSettings::sendDeletable(bool deletable) {
  // Cleared before the signal, so a slot that asks deletingAllowed() is no longer told of the
  // hold.
  heldOff_ = false;
  CppWrapper().SetDeletable(deletable);
  emit deletingAllowedChanged();
}

void DeletionSettings::commitPassword(const QString& password) {
  committed_ = true;
  // The password goes first, so the engine is given it before deleting can be turned on.
  CppWrapper().SetPassword(password);
  if (heldOff_) sendDeletable(StorageManager().allowDelete());
  StorageManager().savePassword(password, this, [this, password](bool written) {
    if (written) stored_ = password;
  });
}

void DeletionSettings::setDeletingAllowed(bool allowed) {
  StorageManager storage;
  storage.userDefaults.setValue(StorageKey::kAllowDelete, allowed);
  storage.userDefaults.sync();
  sendDeletable(allowed);
}
