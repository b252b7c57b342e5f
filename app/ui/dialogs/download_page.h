#pragma once

// The download page of the maker's web server, as the settings sheet's Update button opens it.

#include <QUrl>

namespace pontabo::ui {

// The localised text whose key is the page's address, "https://" + the web host +
// "/en/download/" (so that a translation can name another page), as a URL. Empty when the
// build names no web host or the text forms no absolute URL.
QUrl downloadPageAddress();

}  // namespace pontabo::ui
