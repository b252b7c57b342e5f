#pragma once

// The application's per-user key-value store: QSettings in the platform's native format for
// the application "Pontabo" (on Linux a file under the XDG configuration directory). Any
// number of SettingsStore objects may exist; all of them act on the same file.

#include <QSettings>
#include <QString>
#include <QVariant>

namespace pontabo {

class SettingsStore {
 public:
  SettingsStore();

  // The stored value, or an invalid QVariant when the key is absent.
  QVariant value(const QString& key) const;
  bool contains(const QString& key) const;
  void setValue(const QString& key, const QVariant& value);
  void remove(const QString& key);
  // Writes pending changes to disk and reads changes that other objects made.
  void sync();
  // The file that holds the store (for tests and diagnostics).
  QString fileName() const;

 private:
  mutable QSettings settings_;
};

}  // namespace pontabo
