/*
 * Forwards each call to its own QSettings object, which holds changes in memory and writes them
 * out later by itself, or at once on sync().
 */
#include "settings_store.h"

namespace pontabo {

SettingsStore::SettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pontabo"),
                QStringLiteral("Pontabo")) {}

QVariant SettingsStore::value(const QString& key) const { return settings_.value(key); }

bool SettingsStore::contains(const QString& key) const { return settings_.contains(key); }

void SettingsStore::setValue(const QString& key, const QVariant& value) {
  settings_.setValue(key, value);
}

// QSettings removes child keys too: removing "a" also drops "a/b".
void SettingsStore::remove(const QString& key) { settings_.remove(key); }

void SettingsStore::sync() { settings_.sync(); }

QString SettingsStore::fileName() const { return settings_.fileName(); }

}  // namespace pontabo
