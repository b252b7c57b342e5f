/*
 * Joins scheme, host and path as text and parses the result strictly; a malformed URL or one
 * without a host comes back empty.
 */
#include "maker_web_pages.h"

#ifndef PONTABO_WEB_HOST
#error "PONTABO_WEB_HOST must be defined (empty for no web server)"
#endif

QString makerWebHost() { return QStringLiteral(PONTABO_WEB_HOST); }

QUrl makerWebPage(const QString& path) { return webPageOn(makerWebHost(), path); }

QUrl webPageOn(const QString& host, const QString& path) {
  if (host.isEmpty()) return {};
  const QUrl url(QStringLiteral("https://") + host + path, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  return url;
}
