/*
 * Turns a path on the maker's site into its localized address and opens it.
 */
#include "kit/maker_page.h"

#include <QDesktopServices>

#include "kit/localized.h"
#include "maker_web_pages.h"

namespace pontabo::ui {

QUrl localizedMakerPage(const QString& path) {
  const QUrl english = makerWebPage(path);
  if (english.isEmpty()) return {};
  const QUrl localised(localized(english.toString().toUtf8().constData()), QUrl::StrictMode);
  // A relative text such as "help.html" parses as a valid URL but has no scheme or host, so it is
  // refused here.
  if (!localised.isValid() || localised.scheme().isEmpty() || localised.host().isEmpty()) return {};
  return localised;
}

void openLocalizedMakerPage(const QString& path) {
  const QUrl page = localizedMakerPage(path);
  if (!page.isEmpty()) QDesktopServices::openUrl(page);
}

}  // namespace pontabo::ui
