#pragma once

// The application's login item: an entry in the desktop's autostart directory (XDG
// autostart). Registering writes "pontabo.desktop", whose Exec line runs this program, into
// $XDG_CONFIG_HOME/autostart/ (~/.config/autostart/ when XDG_CONFIG_HOME is unset, empty or
// not an absolute path); unregistering removes it. The desktop starts every entry of that
// directory when the user logs in.

#include <QString>
#include <optional>

namespace pontabo {

class LoginItem {
 public:
  // The entry for the running program, in the user's autostart directory.
  static LoginItem mainAppService();
  // Tests only: mainAppService() names `program` instead of the running executable.
  static void useProgramForTests(const QString& program);

  // The user's autostart directory, from the environment at the time of the call.
  static QString autostartDirectory();

  LoginItem(QString program, QString autostartDirectory);

  // The entry's file: <autostart directory>/pontabo.desktop.
  QString entryPath() const;
  // True while our entry exists.
  bool isRegistered() const;
  // Writes (or replaces) the entry. Nothing on success, else a one-line description of what
  // failed.
  std::optional<QString> registerItem() const;
  // Removes the entry (nothing to do when there is none). Nothing on success, else a one-line
  // description of what failed.
  std::optional<QString> unregisterItem() const;

  // The Exec value that runs `program` without arguments, quoted and escaped as desktop
  // entries require; nothing for a path that an entry cannot hold (control characters).
  static std::optional<QString> execLineFor(const QString& program);

 private:
  QString program_;
  QString directory_;
};

}  // namespace pontabo
