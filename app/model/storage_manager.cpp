/*
 * Keeps the resource lists as JSON text in the settings, one key per list, and the password in the
 * credential store. List saves go through storeList, which sets an unreadable old value aside
 * before replacing it, and their callers sync afterwards. Password calls answer through callbacks;
 * reading one also moves a password still held in the settings into the credential store.
 */
#include "storage_manager.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QStringList>

#include "add_type.h"
#include "record_json.h"

namespace {

// The key of the list that a tag selects for reading; "" for a tag that selects none.
QString listKeyOf(const QString& type) {
  if (type == AddType::kFile) return StorageKey::kLocalFiles;
  if (type == AddType::kFolder) return StorageKey::kLocalFolders;
  if (type == AddType::kURL) return StorageKey::kNetURLs;
  if (type == AddType::kServer) return StorageKey::kServers;
  return {};
}

bool isListKey(const QString& key) {
  return key == StorageKey::kLocalFiles || key == StorageKey::kLocalFolders ||
         key == StorageKey::kNetURLs || key == StorageKey::kServers;
}

// The records of a stored list value; nothing when it is not a text holding a valid list.
std::optional<VideoList> listOf(const QVariant& value) {
  // An absent key gives an invalid QVariant, which is no string either, so it reads as no list.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return decodeRecordList(value.toString().toUtf8());
}

}  // namespace

void StorageManager::saveWebType(const QString& title, const QString& prefix) {
  userDefaults.setValue(StorageKey::kWebType, QStringList{title, prefix});
  userDefaults.sync();
}

void StorageManager::keepUnreadableValue(const QString& key) {
  if (!isListKey(key) || !userDefaults.contains(key)) return;
  const QVariant value = userDefaults.value(key);
  // A readable value needs no copy. There is one copy per key, so a later unreadable value
  // replaces the earlier copy.
  if (listOf(value)) return;
  userDefaults.setValue(StorageKey::unreadableCopyOf(key), value);
}

void StorageManager::storeList(const VideoList& list, const QString& key) {
  // An empty list encodes as "[]", not as empty text, so clearing a list is still stored.
  const QByteArray json = encodeRecordList(list);
  if (json.isEmpty()) return;  // could not be encoded: the previous value stays
  // Has to come before setValue, which overwrites the value to be kept.
  keepUnreadableValue(key);
  userDefaults.setValue(key, QString::fromUtf8(json));
}

void StorageManager::saveResources(const VideoList& list, const QString& type) {
  const QString key = listKeyOf(type);
  // An unknown tag is written under kLocalOther, a key that loadResources does not read: such a
  // list is saved but does not load back.
  storeList(list, key.isEmpty() ? StorageKey::kLocalOther : key);
  userDefaults.sync();
}

// Replaces both stored lists, so the argument must hold all files and folders: without any folder
// in it the stored folders become empty. Records of other types are skipped.
void StorageManager::saveLocalResources(const VideoList& list) {
  VideoList files;
  VideoList folders;
  for (const auto& record : list) {
    if (record->type == AddType::kFile) {
      files.append(record);
    } else if (record->type == AddType::kFolder) {
      folders.append(record);
    }
  }
  storeList(files, StorageKey::kLocalFiles);
  storeList(folders, StorageKey::kLocalFolders);
  userDefaults.sync();
}

VideoList StorageManager::loadResources(const QString& type) {
  const QString key = listKeyOf(type);
  if (key.isEmpty()) return {};
  return listOf(userDefaults.value(key)).value_or(VideoList{});
}

QString StorageManager::deviceID() {
  const QVariant stored = userDefaults.value(StorageKey::kDeviceID);
  const QString name = stored.toString();
  // A stored name that is empty counts as absent and gives way to the host name.
  if (!name.isEmpty()) return name;
  return QHostInfo::localHostName();
}

bool StorageManager::allowDelete() {
  return userDefaults.value(StorageKey::kAllowDelete).toBool();  // absent: false
}

void StorageManager::savePassword(const QString& password, QObject* context,
                                  std::function<void(bool)> done) {
  credentials_.write(kPasswordAccount, password, context, [done = std::move(done)](bool written) {
    // The old settings entry goes only after a successful write; when the write fails it stays,
    // and a later read can take it over again. The callback opens its own settings and so does not
    // depend on this object still existing.
    if (written) {
      pontabo::SettingsStore settings;
      settings.remove(StorageKey::kLegacyPassword);
      settings.sync();
    }
    if (done) done(written);
  });
}

void StorageManager::readPassword(QObject* context,
                                  std::function<void(const std::optional<QString>&)> done) {
  credentials_.read(
      kPasswordAccount, context, [done = std::move(done)](const auto& item) {
        switch (item.status) {
          case pontabo::CredentialStore::ReadStatus::Found:
            done(item.text);
            return;
          case pontabo::CredentialStore::ReadStatus::Failed:
            // Locked or unreachable: whether an item exists is unknown, so nothing is taken
            // over.
            done(std::nullopt);
            return;
          case pontabo::CredentialStore::ReadStatus::Missing:
            break;
        }
        StorageManager storage;
        const QVariant legacy = storage.userDefaults.value(StorageKey::kLegacyPassword);
        if (legacy.typeId() != QMetaType::QString) {
          // An empty string means that no password is set, while nullopt means that it could not
          // be read; callers must keep the two apart.
          done(QString());
          return;
        }
        const QString password = legacy.toString();
        // Taken over whether or not the reader is still there.
        storage.savePassword(password, QCoreApplication::instance(), {});
        // Reports the password without waiting for the outcome of the write, which was given no
        // callback.
        done(password);
      });
}
