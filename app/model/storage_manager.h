#pragma once

// StorageManager: the persistence of the application model.
//
// The four resource lists, the chosen server type, the device name and the allow-delete flag
// live in the settings store under fixed keys; the deletion password lives in the protected
// credential store. The object holds no state of its own: any number may exist, all act on
// the same stores, and one may go before what it started has finished. Meant for the main
// thread. Every operation on the settings is complete when it returns; the password's are
// answered later (see CredentialStore), only while their context exists.

#include <QString>
#include <functional>
#include <optional>

#include "credential_store.h"
#include "settings_store.h"
#include "video_list_model.h"

namespace StorageKey {
inline const QString kLocalFiles = QStringLiteral("Pontabo_LocalFile_URLs");
inline const QString kLocalFolders = QStringLiteral("Pontabo_LocalFolder_URLs");
inline const QString kNetURLs = QStringLiteral("Pontabo_Net_URLs");
inline const QString kServers = QStringLiteral("Pontabo_Server_URLs");
// Written for any other tag; nothing reads it.
inline const QString kLocalOther = QStringLiteral("Pontabo_Local_URLs");
inline const QString kWebType = QStringLiteral("Pontabo_webType");
inline const QString kDeviceID = QStringLiteral("Pontabo_DeviceID");
inline const QString kAllowDelete = QStringLiteral("allowDelete");
// A password left in the settings by earlier versions: taken over into the credential store.
inline const QString kLegacyPassword = QStringLiteral("Pontabo_Password");
// Where a list's stored value is kept when it could not be read and is about to be replaced:
// the list's key with this suffix, one per list, replaced each time. Nothing reads it back.
inline const QString kUnreadableSuffix = QStringLiteral("_Unreadable");
inline QString unreadableCopyOf(const QString& listKey) { return listKey + kUnreadableSuffix; }
}  // namespace StorageKey

class StorageManager {
 public:
  // The credential store item's account name.
  static inline const QString kPasswordAccount = QStringLiteral("Pontabo_Password");

  StorageManager() = default;

  // Stores [title, prefix] under Pontabo_webType.
  void saveWebType(const QString& title, const QString& prefix);
  // Replaces the list that the tag selects (any other tag: Pontabo_Local_URLs). A stored value
  // of one of the four lists that does not read as a list is first kept under its
  // StorageKey::unreadableCopyOf key.
  void saveResources(const VideoList& list, const QString& type);
  // The Local tab's mixed list: files and folders stored apart, other records dropped.
  void saveLocalResources(const VideoList& list);
  // The stored list of one of the four list tags; empty for any other tag or a bad value.
  VideoList loadResources(const QString& type);
  // The stored device name, else the host name, else "".
  QString deviceID();
  // The stored allow-delete flag, false when absent.
  bool allowDelete();
  // Hands `done` the password item's text; when the store holds no item, a password under
  // Pontabo_Password, which is taken over into the store; else "". Nothing when the read
  // failed (a locked or unreachable store): then nothing is taken over, so that "" always
  // means a really empty password.
  void readPassword(QObject* context, std::function<void(const std::optional<QString>&)> done);
  // Creates or replaces the password item; once written, Pontabo_Password is removed. `done`
  // gets whether it was written.
  void savePassword(const QString& password, QObject* context, std::function<void(bool)> done);

  pontabo::SettingsStore userDefaults;

 private:
  void storeList(const VideoList& list, const QString& key);
  // Copies the list's stored value aside when it is there but does not read as a list.
  void keepUnreadableValue(const QString& key);

  pontabo::CredentialStore credentials_;
};
