#pragma once

// Small helpers shared by the model's tests.

#include <QSettings>
#include <QStringList>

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

}  // namespace pontabo::test
