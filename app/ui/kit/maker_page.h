#pragma once

// Pages of the maker's web server as the window opens them (the help and download pages).

#include <QString>
#include <QUrl>

namespace pontabo::ui {

// The localised text whose key is the page's English address, "https://" + the web host +
// `path` (so that a translation can name another page), as a URL. Empty when the build names
// no web host or the text is no absolute address with a host.
QUrl localizedMakerPage(const QString& path);

// Opens that page in the user's browser; nothing when there is none.
void openLocalizedMakerPage(const QString& path);

}  // namespace pontabo::ui
