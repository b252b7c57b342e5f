#pragma once

// The shown texts: every text a view shows goes through localized() with its English text as
// the key; the translation table for the system's locale is loaded once at start.

#include <QCoreApplication>
#include <QLocale>
#include <QString>

namespace pontabo::ui {

// The translation of `englishKey` in the one translation context "Localizable", or the key
// itself when the loaded table has none.
QString localized(const char* englishKey);

// Loads ":/i18n/pontabo_<locale name>.qm" (for instance pontabo_zh_CN.qm) into `app`. Without
// a table for the locale nothing is installed and every text shows its English key. Returns
// whether a table was installed.
bool installTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace pontabo::ui
