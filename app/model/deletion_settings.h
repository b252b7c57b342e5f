#pragma once

// DeletionSettings: the deletion password and whether headsets may delete, as this run has
// them. The shared model owns the one instance (PreViewModel::deletion()).
//
// The password is read from the credential store once, at start, and kept; each commit that
// the store takes replaces the kept copy, so the settings sheet opens with the stored
// password without waiting for the store. Until the read is answered the engine has no
// password and deleting is off. When the read fails (a locked keyring, no Secret Service),
// deleting stays off for the run, whatever is stored under allowDelete, and one line says so;
// it comes back on only when the user decides: a committed password (the engine then knows
// the password, and deleting follows the stored flag again) or the allow-delete box.
//
// Main thread only. Every engine call is made before the store is written; nothing here
// waits for the store.

#include <QObject>
#include <QString>
#include <optional>

class DeletionSettings final : public QObject {
  Q_OBJECT
 public:
  explicit DeletionSettings(QObject* parent = nullptr);
  Q_DISABLE_COPY_MOVE(DeletionSettings)

  // Deleting off; the password read begins.
  void start();

  // Whether the start-up read has been answered.
  bool passwordRead() const { return read_; }
  // Whether the start-up read failed and no commit has been stored since: the stored
  // password is not known, and storedPassword() gives "" for it.
  bool passwordUnreadable() const { return read_ && !stored_; }
  // The stored password as this run knows it: what the start-up read, then what each
  // commit wrote; "" while it is not known.
  QString storedPassword() const { return stored_.value_or(QString()); }
  // Whether headsets may delete now: the stored allowDelete flag, except while deleting is off
  // for the run (before the password is known, and after a failed read until the user
  // commits a password or sets the flag).
  bool deletingAllowed() const;

  // The password row's tick: the engine gets the password at once (and deleting follows the
  // stored flag again when it was held off), then the store is written.
  void commitPassword(const QString& password);
  // The allow-delete box and the no-password warning: stores the flag, then hands it to the
  // engine.
  void setDeletingAllowed(bool allowed);

 signals:
  // The start-up read was answered: storedPassword() holds what it read.
  void passwordReadFinished();
  // deletingAllowed() may have changed.
  void deletingAllowedChanged();

 private:
  void passwordAnswered(const std::optional<QString>& password);
  // Hands the flag to the engine; from then on deleting follows the user's setting.
  void sendDeletable(bool deletable);

  std::optional<QString> stored_;
  bool read_ = false;
  bool committed_ = false;  // the user committed a password in this run
  bool heldOff_ = true;     // deleting is off until the password is known
};
