/*
 * Looks texts up in one fixed translation context and installs the table for a locale.
 */
#include "kit/localized.h"

#include <QTranslator>

namespace pontabo::ui {

QString localized(const char* englishKey) {
  return QCoreApplication::translate("Localizable", englishKey);
}

bool installTranslations(QCoreApplication& app, const QLocale& locale) {
  auto* translator = new QTranslator(&app);
  const QString file = QStringLiteral(":/i18n/pontabo_%1.qm").arg(locale.name());
  // A translator that fails here is deleted at once instead of staying a child of `app`.
  if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace pontabo::ui
