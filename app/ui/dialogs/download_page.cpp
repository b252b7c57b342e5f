/*
 * Builds the page address, uses it as a localisation key and parses the result, returning an empty
 * QUrl when makerWebPage gives nothing or the text is no absolute URL.
 */
#include "dialogs/download_page.h"

#include "kit/localized.h"
#include "maker_web_pages.h"

namespace pontabo::ui {

QUrl downloadPageAddress() {
  const QString path = QStringLiteral("/en/download/");
  if (makerWebPage(path).isEmpty()) return {};
  const QByteArray key = (QStringLiteral("https://") + makerWebHost() + path).toUtf8();
  const QUrl page(localized(key.constData()), QUrl::StrictMode);
  if (!page.isValid() || page.isRelative()) return {};
  return page;
}

}  // namespace pontabo::ui
