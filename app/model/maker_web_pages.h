#pragma once

// The maker's web server: the host the build names (the CMake setting PONTABO_WEB_HOST, empty
// by default) serves the version document and the FAQ and download pages. Without a host
// nothing is asked and there is no page to open.

#include <QString>
#include <QUrl>

// The build's host, with an optional ":port"; "" when the build names none.
QString makerWebHost();
// https://, the host, then `path` (for example "/en/faq/"); an empty URL when there is no
// host or the host forms no URL.
QUrl webPageOn(const QString& host, const QString& path);
// The same on the build's host.
QUrl makerWebPage(const QString& path);
