#pragma once

// Small helpers shared by the model's tests.

#include <QSettings>
#include <QStringList>
#include <optional>

#include "credential_waits.h"
#include "storage_manager.h"
#include "video_list_model.h"

namespace pontabo::test {

// Empties the (private, see app_test_main.h) settings file of the application.
inline void clearSettings() {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pontabo"),
                     QStringLiteral("Pontabo"));
  settings.clear();
  settings.sync();
}

inline QStringList namesOf(const VideoList& list) {
  QStringList names;
  for (const auto& r : list) names << r->name;
  return names;
}

inline QStringList addressesOf(const VideoList& list) {
  QStringList addresses;
  for (const auto& r : list) addresses << r->address;
  return addresses;
}

// The password item through StorageManager, waited for: what readPassword() hands on
// (nothing: the read failed, or no answer came).
inline std::optional<QString> readPassword() {
  return waitForAnswer<std::optional<QString>>(
      [](QObject* context, auto done) { StorageManager().readPassword(context, done); });
}

inline bool savePassword(const QString& password) {
  return waitForAnswer<bool>([&](QObject* context, auto done) {
    StorageManager().savePassword(password, context, done);
  });
}

// The stored password item's text; nothing when there is none or it cannot be read.
inline std::optional<QString> storedPasswordItem() {
  const auto item = readItem(StorageManager::kPasswordAccount);
  if (item.status != CredentialStore::ReadStatus::Found) return std::nullopt;
  return item.text;
}

}  // namespace pontabo::test
